#pragma once
// The pieces of work of a ParallelWalk and the worker that does them; shared by
// the files of the walk only.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <memory>
#include <string_view>
#include <mutex>
#include <string>
#include <vector>

#include "platform/FindData.h"
#include "platform/FolderDescriptors.h"
#include "platform/FolderListing.h"
#include "search/ContentTest.h"
#include "search/EntryRules.h"
#include "search/FolderRecord.h"
#include "search/ParallelWalk.h"
#include "search/SubFolder.h"
#include "search/TFileSearch.h"

namespace vorlix {

namespace walkwork {

// Files searched in one piece of work: enough to keep the locking rare, few
// enough that the files of one big folder spread over all workers.
constexpr size_t kPartFiles = 16;
// A file from this size on is searched in pieces of kPieceBytes by several
// workers at once, so that one large file does not hold the walk up.
constexpr int64_t kSplitFrom = 16 << 20;
constexpr int64_t kPieceBytes = 8 << 20;
// How much of a file opened ahead is asked for at once.
constexpr int64_t kReadAhead = 1 << 20;
// How often the caller looks for a cancel while it waits for a folder.
constexpr auto kCancelPoll = std::chrono::milliseconds(10);
// How often an open that found no descriptor free is tried again, the waits
// between growing from a millisecond.
constexpr int kRoomAttempts = 4;

// The walk's lock is held for a few hundred instructions at a time: another thread
// that finds it taken waits a moment before it goes to sleep in the kernel.
inline void relock(std::unique_lock<std::mutex>& lock)
{
    constexpr int kSpins = 200;
    for (int i = 0; i < kSpins; ++i) {
        if (lock.try_lock())
            return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }
    lock.lock();
}

// Lets the walk's lock go for the work itself and takes it again at the end of
// the scope, also when the work throws: a function handed the lock gives it back held.
class Unlocked {
public:
    explicit Unlocked(std::unique_lock<std::mutex>& lock)
        : lock_(lock)
    {
        lock_.unlock();
    }
    ~Unlocked() { relock(lock_); }
    Unlocked(const Unlocked&) = delete;
    Unlocked& operator=(const Unlocked&) = delete;

private:
    std::unique_lock<std::mutex>& lock_;
};

using Kind = FolderItem::Kind;
using Verdict = FolderItem::Verdict;

inline void takeFacts(FolderItem& item, const FindData& e)
{
    item.attributes = e.Attributes();
    item.lastWrite = e.LastWriteTime();
    item.size = e.Size();
    item.regular = e.IsRegular();
    item.facts = true;
}

} // namespace walkwork

using namespace walkwork;


// A large file searched in pieces; its verdict is the first decisive piece's.
// Its facts are fixed before its pieces are pushed (in split, under mutex_).
struct ParallelWalk::BigFile {
    struct Piece {
        bool found = false;
        bool unreadable = false; // a read error: decides, as in a search of the whole file
        bool cut = false;        // stopped by a cancel
        MatchPlace place;        // found: where the piece's first match lies
        uint64_t breaks = 0;     // not found: the line breaks the piece holds
    };
    int fd = -1;          // opened once: every piece reads the same file; closed under mutex_ by the last piece
    int64_t size = 0;     // fixed
    uint32_t item = 0;    // fixed: the file's item in the folder's record
    uint32_t slot = 0;    // fixed: the file's place in the record's places
    struct statx facts {}; // fixed
    // Fixed in number; piece p is written by the task of piece p alone, without
    // the lock, and read under mutex_ by the task that finishes last (settle).
    std::vector<Piece> pieces;
    int remaining = 0;                       // under mutex_: pieces not finished
    std::atomic<int64_t> decided{INT64_MAX}; // the first piece known to decide; later ones need not run

    ~BigFile() { release(); }
    void release()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

// One folder of the tree being walked. Its place in the serial order is its chain
// of parents and its index among its parent's sub-folders.
struct ParallelWalk::Node {
    // Fixed when the node is made, before any task of it exists:
    Node* parent = nullptr;
    // An ancestor further up (the root's is itself), chosen so that any ancestor
    // is reached in a number of steps that grows with the log of the depth.
    Node* jump = this;
    uint32_t depth = 0;
    uint32_t index = 0;
    std::string name; // the start folder's path for the root

    // The root's fixed before the threads start; any other's written under mutex_
    // by the worker that opens it, before any task of its sub-folders exists.
    FolderIdentity id;
    bool pseudo = false;

    // The listing task's until listed(); then each content task writes the items
    // of its own files; the caller's once complete.
    FolderRecord record;
    std::vector<uint32_t> pending; // items whose content is searched in parts
    std::vector<std::unique_ptr<Node>> children;
    // Added under mutex_ (split); the caller's once complete.
    std::vector<std::unique_ptr<BigFile>> bigFiles;

    // Under mutex_:
    int fd = -1;
    int fdUsers = 0;    // workers that use fd right now
    int unopened = 0;   // sub-folders not opened yet: they need fd
    int parts = 0;      // content parts and pieces not finished: they need fd (parts) and the record waits
    bool listed = false;
    // Set under mutex_ by listed(), before complete; the caller's once complete.
    size_t bytes = 0;   // counted in ahead_
    // Atomic: set last by a worker (release), read by the caller (acquire).
    std::atomic<bool> complete{false}; // listed, and every part finished: the record is final

    ~Node() { CloseFolder(fd); }

    // A new sub-folder's jump: two jumps of the same length make one of twice it
    // plus one (skew-binary), which bounds the steps to any ancestor.
    static Node* JumpBelow(Node* parent)
    {
        Node* j = parent->jump;
        return parent->depth - j->depth == j->depth - j->jump->depth ? j->jump : parent;
    }
};

// The kinds of work on a folder, in the order they come in for one folder.
enum class ParallelWalk::Work : uint8_t {
    Listing,     // open and list the folder, test its entries short of their content
    ContentPart, // the content tests of a part of the folder's files
    BigPiece,    // a piece of a large file found in a content part
};

// A piece of work: a value, copied under mutex_ into and out of the heaps.
struct ParallelWalk::Task {
    Work kind = Work::Listing;
    Node* node = nullptr;
    uint32_t part = 0;  // ContentPart, BigPiece: the part, from 1 (a listing's 0 orders it first)
    uint32_t piece = 0; // BigPiece: the piece, from 1
    BigFile* big = nullptr; // BigPiece: the file
};

// The work of one thread. Its members are used by that thread only (the first
// worker's by the thread that calls FindFiles); walk_ is fixed.
class ParallelWalk::Worker {
public:
    explicit Worker(ParallelWalk& walk);

    // Called and left with the walk's lock held, also when the work throws; it is
    // let go for the work itself.
    void Run(const Task& task, std::unique_lock<std::mutex>& lock);

private:
    // A file opened ahead of its search, with the outcome of that opening.
    struct Opened {
        bool taken = false;
        ContentFile file;
        // Back to not opened; gives the descriptor if one is left.
        int Forget()
        {
            const int left = file.fd;
            *this = Opened{};
            return left;
        }
    };
    struct ListingSink;

    void list(Node* node, std::unique_lock<std::mutex>& lock);
    // Without the lock (open takes it itself for a moment):
    SubFolder open(Node* node, int parentFd);
    bool listFolder(Node* node, const SubFolder& sub);
    void searchPart(Node* node, uint32_t part, std::unique_lock<std::mutex>& lock);
    // Without the lock:
    // slot: the file's place in the record's places.
    void searchFile(Node* node, int dirFd, uint32_t index, uint32_t slot, uint32_t part, Opened& opened);
    void prefetch(Node* node, int dirFd, size_t begin, size_t from, size_t end);
    void closeAhead(int fd);
    void split(Node* node, uint32_t index, uint32_t slot, uint32_t part, const ContentFile& file);
    void searchPiece(const Task& task, std::unique_lock<std::mutex>& lock);
    // Under mutex_:
    static void settle(FolderRecord& record, BigFile& big);
    static void countLinesBefore(BigFile& big);

    ParallelWalk& walk_;
    FolderListing listing_;
    std::string folded_;                  // scratch of the name tests
    std::vector<std::string> subFolders_; // of the folder being listed, in listing order
    TFileSearch searcher_;
    DocumentSearch documents_;
    const std::atomic<int64_t>* decided_ = nullptr; // of the large file whose piece is searched
    int64_t piece_ = 0;
    Opened ahead_[kPartFiles]; // the files of the part being searched, opened ahead
};

// Tries open again while the process has no descriptor free (EMFILE, ENFILE),
// with a wait for room in between, until it gives up; errno is the last open's.
template <class Open>
int ParallelWalk::withRoom(Open&& open)
{
    for (int attempt = 0;; ++attempt) {
        const int fd = open();
        if (fd >= 0) {
            roomFound();
            return fd;
        }
        const int error = errno;
        if ((error != EMFILE && error != ENFILE) || !waitForRoom(attempt)) {
            errno = error;
            return fd;
        }
    }
}

} // namespace vorlix
