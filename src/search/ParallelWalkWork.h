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
#include "search/ContentScan.h"
#include "search/FolderRecord.h"
#include "search/ParallelWalk.h"
#include "search/TMyFF.h"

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

inline bool isDotOrDotDot(std::string_view n) { return n == "." || n == ".."; }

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

using Kind = FolderItem::Kind;
using Verdict = FolderItem::Verdict;

inline void takeFacts(FolderItem& item, const FindData& e)
{
    item.attributes = e.Attributes();
    item.lastWrite = e.LastWriteTime();
    item.size = e.Size();
    item.regular = e.IsRegular();
}

} // namespace walkwork

using namespace walkwork;


// A large file searched in pieces; its verdict is the first decisive piece's.
struct ParallelWalk::BigFile {
    struct Piece {
        bool found = false;
        bool unreadable = false; // a read error: decides, as in a search of the whole file
        bool cut = false;        // stopped by a cancel
    };
    int fd = -1; // opened once: every piece reads the same file
    int64_t size = 0;
    uint32_t item = 0;
    struct statx facts {};
    std::vector<Piece> pieces;
    int remaining = 0;                       // under mutex_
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
    Node* parent = nullptr;
    // An ancestor further up (the root's is itself), chosen so that any ancestor
    // is reached in a number of steps that grows with the log of the depth.
    Node* jump = this;
    uint32_t depth = 0;
    uint32_t index = 0;
    std::string name; // the start folder's path for the root
    // Set by the worker that opens it, before any task of its sub-folders exists.
    FolderIdentity id;
    bool pseudo = false;
    FolderRecord record;
    std::vector<uint32_t> pending; // items whose content is searched in parts
    std::vector<std::unique_ptr<Node>> children;
    std::vector<std::unique_ptr<BigFile>> bigFiles;
    // Under mutex_:
    int fd = -1;
    int fdUsers = 0;    // workers that use fd right now
    int unopened = 0;   // sub-folders not opened yet: they need fd
    int parts = 0;      // content parts and pieces not finished: they need fd (parts) and the record waits
    bool listed = false;
    std::atomic<bool> complete{false}; // listed, and every part finished: the record is final
    size_t bytes = 0;      // counted in ahead_

    ~Node() { CloseFolder(fd); }

    // A new sub-folder's jump: two jumps of the same length make one of twice it
    // plus one (skew-binary), which bounds the steps to any ancestor.
    static Node* JumpBelow(Node* parent)
    {
        Node* j = parent->jump;
        return parent->depth - j->depth == j->depth - j->jump->depth ? j->jump : parent;
    }
};

// A piece of work: a folder's listing (part 0), a part of its files' content
// tests (part k), or piece p of a large file found in part k.
struct ParallelWalk::Task {
    Node* node = nullptr;
    uint32_t part = 0;
    uint32_t piece = 0;
    BigFile* big = nullptr;
};

// What one worker thread owns: a walker that lists one folder at a time, with
// its own searcher, and a scanner for pieces of large files.
class ParallelWalk::Worker {
public:
    Worker(ParallelWalk& walk, const myFFRecr& criteria)
        : walk_(walk)
        , lister_(criteria)
        , recurse_(criteria.RecurseDirs)
    {
        scanner_.Compile(criteria.FindString, criteria.CmpPatternCase);
        lister_.StopRequest = &walk.stop_;
        lister_.OnAddPath = [this](void*, const std::string&, const FindData& e) {
            record_->Add(Kind::Folder, e.Name(), uint32_t(lister_.AllFiles)).dirType = e.dirType;
        };
        // The content is searched later, in parts: the listing only takes note.
        lister_.OnScanFile = [this](void*, const std::string&, const FindData&) { scanAsked_ = true; };
        lister_.OnAddFileonly = [this](void*, const FindData& e) {
            FolderItem& item = record_->Add(Kind::File, e.Name(), uint32_t(lister_.AllFiles));
            item.dirType = e.dirType;
            if (scanAsked_) {
                scanAsked_ = false;
                item.verdict = Verdict::Pending;
                pending_->push_back(uint32_t(record_->items.size() - 1));
            } else {
                takeFacts(item, e);
            }
        };
        lister_.OnSkip = [this](void*, const std::string& path, SkipReason reason) {
            if (path.empty()) { // the folder itself
                record_->listingFailed = true;
                record_->listingReason = reason;
                return;
            }
            // A link on a pseudo file system is reported right after its folder event.
            if (reason == SkipReason::LinkOnPseudoFileSystem && !record_->items.empty()) {
                FolderItem& last = record_->items.back();
                if (last.kind == Kind::Folder && record_->Name(last) == path) {
                    last.linkSkip = true;
                    last.reason = reason;
                    return;
                }
            }
            record_->Add(Kind::Skip, path, uint32_t(lister_.AllFiles)).reason = reason;
        };
        lister_.Searcher.OnPoll = [this] {
            if (walk_.OnContentPoll)
                walk_.OnContentPoll();
            // A piece of a large file after one that found the text is not needed.
            return !walk_.stopping() && !(decided_ && decided_->load(std::memory_order_relaxed) < piece_);
        };
        lister_.BeginListing();
    }

    // Called and left with the walk's lock held; it is let go for the work itself.
    void Run(const Task& task, std::unique_lock<std::mutex>& lock)
    {
        if (task.part == 0)
            list(task.node, lock);
        else if (task.piece == 0)
            searchPart(task.node, task.part, lock);
        else
            searchPiece(task, lock);
    }

private:
    // A file opened ahead of its search, with the outcome of that opening.
    struct Opened {
        bool taken = false;
        int fd = -1;
        int64_t size = 0;
        int error = 0;
        struct statx facts {};
        // Back to not opened; gives the descriptor if one is left.
        int Forget()
        {
            const int left = fd;
            *this = Opened{};
            return left;
        }
    };

    void list(Node* node, std::unique_lock<std::mutex>& lock);
    void searchPart(Node* node, uint32_t part, std::unique_lock<std::mutex>& lock);
    void searchFile(Node* node, int dirFd, uint32_t index, uint32_t part, Opened& opened);
    void prefetch(Node* node, int dirFd, size_t begin, size_t from, size_t end);
    void closeAhead(int fd);
    void split(Node* node, uint32_t index, uint32_t part, int fd, int64_t size, const struct statx& facts);
    void searchPiece(const Task& task, std::unique_lock<std::mutex>& lock);
    static void settle(FolderRecord& record, BigFile& big);

    ParallelWalk& walk_;
    TMyFF lister_;
    bool recurse_;
    ContentScanner scanner_;
    FolderRecord* record_ = nullptr;
    std::vector<uint32_t>* pending_ = nullptr;
    bool scanAsked_ = false;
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
