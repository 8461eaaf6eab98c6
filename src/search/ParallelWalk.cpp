#include "search/ParallelWalk.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

#include "platform/FileKind.h"
#include "platform/FindData.h"
#include "platform/FolderDescriptors.h"
#include "search/ContentScan.h"
#include "search/FolderRecord.h"
#include "search/SubFolder.h"
#include "search/TMyFF.h"

namespace vorlix {

namespace {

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

bool isDotOrDotDot(std::string_view n) { return n == "." || n == ".."; }

// The walk's lock is held for a few hundred instructions at a time: another thread
// that finds it taken waits a moment before it goes to sleep in the kernel.
void relock(std::unique_lock<std::mutex>& lock)
{
#ifndef VORLIX_SPINS
#define VORLIX_SPINS 200
#endif
    for (int i = 0; i < VORLIX_SPINS; ++i) {
        if (lock.try_lock())
            return;
        __builtin_ia32_pause();
    }
    lock.lock();
}

using Kind = FolderItem::Kind;
using Verdict = FolderItem::Verdict;

void takeFacts(FolderItem& item, const FindData& e)
{
    item.attributes = e.Attributes();
    item.lastWrite = e.LastWriteTime();
    item.size = e.Size();
    item.regular = e.IsRegular();
}

} // namespace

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
    void returnBudget(int fd);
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

void ParallelWalk::Worker::list(Node* node, std::unique_lock<std::mutex>& lock)
{
    FolderRecord& record = node->record;
    Node* parent = node->parent;
    // The start folder was opened by FindFiles; any other is opened below its
    // parent, whose descriptor stays in use until the listing is done.
    const int parentFd = parent ? walk_.useFolder(parent, lock) : -1;
    SubFolder sub;
    if (!parent) {
        sub.fd = node->fd;
        sub.id = node->id;
        sub.pseudo = node->pseudo;
    }
    lock.unlock();
    if (parent && parentFd >= 0) {
        sub = EnterSubFolder(parentFd, node->name.c_str(), parent->id, parent->pseudo, [parent](const FolderIdentity& id) {
            for (const Node* a = parent; a; a = a->parent)
                if (a->id == id)
                    return true; // a link back to a folder on the path
            return false;
        });
    } else if (parent) {
        // The parent is no longer where it was: none of its sub-folders can be reached.
        sub.refused = SkipReason::Vanished;
    }
    bool cut = false;
    if (sub.fd >= 0) {
        record_ = &record;
        node->pending.clear();
        pending_ = &node->pending;
        scanAsked_ = false;
        record.items.reserve(16);
        record.names.reserve(256);
        std::vector<std::string>& subFolders = lister_.ListFolder(sub.fd, sub.pseudo);
        record.files = uint32_t(lister_.AllFiles);
        for (FolderItem& item : record.items)
            if (item.kind == Kind::Folder)
                item.enter = recurse_ && !item.linkSkip && !isDotOrDotDot(record.Name(item));
        cut = lister_.FindBreak;
        if (cut) {
            for (uint32_t index : node->pending)
                record.items[index].verdict = Verdict::Unresolved;
        } else {
            // Made here, not under the lock; nobody sees them before listed().
            node->children.reserve(subFolders.size());
            for (size_t i = 0; i < subFolders.size(); ++i) {
                auto child = std::make_unique<Node>();
                child->parent = node;
                child->depth = node->depth + 1;
                child->index = uint32_t(i);
                child->name = std::move(subFolders[i]);
                node->children.push_back(std::move(child));
            }
        }
    }

    relock(lock);
    if (parent) {
        --parent->unopened;
        if (parentFd >= 0)
            walk_.doneWithFolder(parent);
        else
            walk_.closeIfDone(parent);
        if (sub.fd < 0) {
            record.refused = true;
            record.refusedReason = sub.refused;
            walk_.listed(node, false);
            return;
        }
        node->id = sub.id;
        node->pseudo = sub.pseudo;
        walk_.keep(node, sub.fd);
    }
    walk_.listed(node, cut);
}

void ParallelWalk::Worker::searchPart(Node* node, uint32_t part, std::unique_lock<std::mutex>& lock)
{
    const int dirFd = walk_.useFolder(node, lock);
    lock.unlock();
    TFileSearch& searcher = lister_.Searcher;
    searcher.PollBytes = walk_.PollBytes;
    const size_t begin = size_t(part - 1) * kPartFiles;
    const size_t end = std::min(begin + kPartFiles, node->pending.size());
    size_t at = begin;
    // A file that is not in the page cache: the others of this part are asked for
    // now, so that their reads wait in the disk's queue together, not one by one.
    searcher.OnNotCached = [&] { prefetch(node, dirFd, begin, at + 1, end); };
    for (; at < end; ++at) {
        const uint32_t index = node->pending[at];
        FolderItem& item = node->record.items[index];
        if (walk_.stopping()) {
            item.verdict = Verdict::Unresolved;
        } else if (dirFd < 0) {
            item.verdict = Verdict::Skipped;
            item.reason = SkipReason::Vanished;
        } else {
            searchFile(node, dirFd, index, part, ahead_[at - begin]);
        }
        returnBudget(ahead_[at - begin].Forget());
    }
    searcher.OnNotCached = nullptr;
    searcher.ReleaseFile();
    for (Opened& o : ahead_)
        returnBudget(o.Forget());
    relock(lock);
    if (dirFd >= 0)
        walk_.doneWithFolder(node);
    walk_.partDone(node);
}

void ParallelWalk::Worker::prefetch(Node* node, int dirFd, size_t begin, size_t from, size_t end)
{
    for (size_t i = from; i < end; ++i) {
        Opened& o = ahead_[i - begin];
        const FolderItem& item = node->record.items[node->pending[i]];
        if (o.taken || item.dirType != DT_REG)
            continue;
        if (walk_.prefetchBudget_.fetch_sub(1) <= 0) { // enough descriptors open ahead
            walk_.prefetchBudget_.fetch_add(1);
            return;
        }
        const std::string name(node->record.Name(item));
        o.taken = true;
        o.fd = OpenRegularFileAt(dirFd, name.c_str(), o.size, &o.error, &o.facts);
        if (o.fd >= 0 && o.size < kSplitFrom)
            AdviseWillNeed(o.fd, 0, std::min<int64_t>(o.size, kReadAhead));
        if (o.fd < 0)
            walk_.prefetchBudget_.fetch_add(1);
    }
}

void ParallelWalk::Worker::returnBudget(int fd)
{
    if (fd >= 0) {
        ::close(fd);
        walk_.prefetchBudget_.fetch_add(1);
    }
}

// The serial walker's content test (TMyFF::ContainsText), on a file of a folder
// listed before; opened already when it was asked for ahead.
void ParallelWalk::Worker::searchFile(Node* node, int dirFd, uint32_t index, uint32_t part, Opened& opened)
{
    FolderRecord& record = node->record;
    FolderItem& item = record.items[index];
    FindData e;
    e.SetName(record.Name(item));
    e.dirType = item.dirType;
    e.dirFd = dirFd;
    // Only regular files are read: a FIFO or device could block for ever.
    if (!opened.taken && !(e.dirType == DT_REG || e.IsRegular())) {
        item.verdict = e.StatError() != 0 ? Verdict::Skipped : Verdict::Rejected;
        item.reason = SkipReasonOfError(e.StatError());
        return;
    }
    int64_t size = opened.size;
    int error = opened.error;
    struct statx facts = opened.facts;
    int fd = opened.fd;
    if (opened.taken) {
        opened.fd = -1;
        if (fd >= 0)
            walk_.prefetchBudget_.fetch_add(1); // the searcher owns it now
    } else {
        fd = OpenRegularFileAt(dirFd, e.cFileName, size, &error, &facts);
    }
    if (fd < 0) {
        item.verdict = error != 0 ? Verdict::Skipped : Verdict::Rejected;
        item.reason = SkipReasonOfError(error);
        return;
    }
    if (size >= kSplitFrom) {
        split(node, index, part, fd, size, facts);
        return;
    }
    TFileSearch& searcher = lister_.Searcher;
    searcher.AdoptFile(fd, size, std::string(record.Name(item)));
    if (searcher.FindFirst() != -1) {
        e.SetStatFrom(facts);
        takeFacts(item, e);
        item.verdict = Verdict::Accepted;
    } else if (walk_.stopping()) {
        item.verdict = Verdict::Unresolved;
    } else if (searcher.ReadIncomplete()) {
        item.verdict = Verdict::Skipped;
        item.reason = SkipReason::ReadIncomplete;
    } else {
        item.verdict = Verdict::Rejected;
    }
}

void ParallelWalk::Worker::split(Node* node, uint32_t index, uint32_t part, int fd, int64_t size,
                                 const struct statx& facts)
{
    auto big = std::make_unique<BigFile>();
    big->fd = fd;
    big->size = size;
    big->item = index;
    big->facts = facts;
    const size_t pieces = size_t((size + kPieceBytes - 1) / kPieceBytes);
    big->pieces.resize(pieces);
    big->remaining = int(pieces);
    std::unique_lock lock(walk_.mutex_);
    node->parts += int(pieces);
    for (size_t p = 0; p < pieces; ++p)
        walk_.push({node, part, uint32_t(p + 1), big.get()});
    node->bigFiles.push_back(std::move(big));
    walk_.work_.notify_all();
}

void ParallelWalk::Worker::searchPiece(const Task& task, std::unique_lock<std::mutex>& lock)
{
    lock.unlock();
    BigFile& big = *task.big;
    const int64_t p = task.piece - 1;
    BigFile::Piece& piece = big.pieces[size_t(p)];
    const int64_t from = p * kPieceBytes;
    const int64_t to = std::min(big.size, from + kPieceBytes);
    const int fd = big.decided.load() > p ? ::dup(big.fd) : -1;
    if (fd >= 0) {
        // The pieces are read at once by several threads: the kernel cannot see a
        // file read from start to end, so each asks for its own bytes ahead.
        AdviseWillNeed(fd, from, to - from);
        TFileSearch& searcher = lister_.Searcher;
        searcher.PollBytes = walk_.PollBytes;
        searcher.AdoptFile(fd, big.size, std::string());
        decided_ = &big.decided;
        piece_ = p;
        if (searcher.FindFirstIn(from, to) >= 0) {
            piece.found = true;
        } else if (walk_.stopping()) {
            piece.cut = true;
        } else if (searcher.ReadIncomplete()) {
            piece.unreadable = true;
        }
        decided_ = nullptr;
        searcher.ReleaseFile();
        if (piece.found || piece.unreadable) {
            int64_t seen = big.decided.load();
            while (p < seen && !big.decided.compare_exchange_weak(seen, p)) {
            }
        }
    }
    relock(lock);
    if (--big.remaining == 0) {
        settle(task.node->record, big);
        big.release();
    }
    walk_.partDone(task.node);
}

void ParallelWalk::Worker::settle(FolderRecord& record, BigFile& big)
{
    FolderItem& item = record.items[big.item];
    item.verdict = Verdict::Rejected;
    for (const BigFile::Piece& piece : big.pieces) {
        if (piece.cut) {
            item.verdict = Verdict::Unresolved;
            return;
        }
        if (piece.found) {
            FindData e;
            e.SetName(record.Name(item));
            e.SetStatFrom(big.facts);
            takeFacts(item, e);
            item.verdict = Verdict::Accepted;
            return;
        }
        if (piece.unreadable) {
            item.verdict = Verdict::Skipped;
            item.reason = SkipReason::ReadIncomplete;
            return;
        }
    }
}

// ---------------------------------------------------------------- the walk

ParallelWalk::ParallelWalk(const myFFRecr& criteria, int threads)
    : criteria_(criteria)
{
    // The caller works too, while it waits: one worker for it, one per thread besides.
    threads = std::max(threads, 2);
    for (int i = 0; i < threads; ++i)
        workers_.push_back(std::make_unique<Worker>(*this, criteria_));
}

void ParallelWalk::startThreads()
{
    // Started with the first walk, which finds the settings made after construction.
    for (size_t i = threads_.size() + 1; i < workers_.size(); ++i)
        threads_.emplace_back([this, i] { workerLoop(*workers_[i]); });
}

ParallelWalk::~ParallelWalk()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

bool ParallelWalk::stopping() const
{
    return stop_.load(std::memory_order_relaxed) || (Cancel && Cancel->load(std::memory_order_relaxed));
}

void ParallelWalk::requestStop()
{
    stop_.store(true);
    work_.notify_all();
}

bool ParallelWalk::before(const Task& a, const Task& b) const
{
    if (a.node == b.node)
        return a.part != b.part ? a.part < b.part : a.piece < b.piece;
    // A folder's own work comes before everything below it; of two others, the
    // one below the earlier sub-folder of their nearest common folder.
    const Node* x = a.node;
    const Node* y = b.node;
    while (x->depth > y->depth) {
        x = x->parent;
        if (x == y)
            return false;
    }
    while (y->depth > x->depth) {
        y = y->parent;
        if (y == x)
            return true;
    }
    while (x->parent != y->parent) {
        x = x->parent;
        y = y->parent;
    }
    return x->index < y->index;
}

void ParallelWalk::push(const Task& task)
{
    std::vector<Task>& heap = task.part == 0 ? listings_ : contents_;
    heap.push_back(task);
    std::push_heap(heap.begin(), heap.end(), [this](const Task& a, const Task& b) { return before(b, a); });
}

bool ParallelWalk::pick(Task& task)
{
    if ((listings_.empty() && contents_.empty()) || stopping())
        return false;
    const bool listing = !listings_.empty()
                         && (ahead_.load(std::memory_order_relaxed) < kAheadBytes || listings_.front().node == needed_);
    const bool content = !contents_.empty();
    if (!listing && !content)
        return false;
    const bool takeListing = listing && (!content || before(listings_.front(), contents_.front()));
    std::vector<Task>& heap = takeListing ? listings_ : contents_;
    std::pop_heap(heap.begin(), heap.end(), [this](const Task& a, const Task& b) { return before(b, a); });
    task = heap.back();
    heap.pop_back();
    return true;
}

void ParallelWalk::workerLoop(Worker& worker)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        Task task;
        work_.wait(lock, [&] { return quit_ || pick(task); });
        if (!task.node)
            return;
        runTask(worker, task, lock);
    }
}

void ParallelWalk::runTask(Worker& worker, const Task& task, std::unique_lock<std::mutex>& lock)
{
    ++running_;
    try {
        worker.Run(task, lock);
    } catch (...) {
        // The walk ends, and the error reaches the caller of FindFiles.
        if (!lock.owns_lock())
            relock(lock);
        if (!failure_)
            failure_ = std::current_exception();
        requestStop();
    }
    if (--running_ == 0 && stopping())
        ready_.notify_all();
}

// ---------------------------------------------------------------- descriptors

int ParallelWalk::useFolder(Node* node, std::unique_lock<std::mutex>& lock)
{
    if (node->fd >= 0) {
        ++node->fdUsers;
        return node->fd;
    }
    return reopen(node, lock);
}

void ParallelWalk::doneWithFolder(Node* node)
{
    --node->fdUsers;
    closeIfDone(node);
}

void ParallelWalk::keep(Node* node, int fd)
{
    node->fd = fd;
    holders_.push_back(node);
    if (holders_.size() > size_t(kKeptFolders))
        evict();
}

void ParallelWalk::closeIfDone(Node* node)
{
    if (node->fd < 0 || !node->parent || node->fdUsers > 0 || node->unopened > 0 || node->parts > 0 || !node->listed)
        return;
    // The way back up to a parent that lost its descriptor and still has
    // sub-folders to open: "..", when it leads to the same folder.
    Node* parent = node->parent;
    if (parent->fd < 0 && parent->unopened > 0) {
        const int fd = OpenParentFolder(node->fd);
        FolderIdentity id;
        if (fd >= 0 && IdentifyFolder(fd, id) && id == parent->id) {
            parent->fd = fd;
            holders_.push_back(parent);
        } else {
            CloseFolder(fd);
        }
    }
    CloseFolder(node->fd);
    node->fd = -1;
    holders_.erase(std::find(holders_.begin(), holders_.end(), node));
}

void ParallelWalk::evict()
{
    // The folder whose next sub-folder comes last in the order is about the one
    // nearest the start folder: it gives up its descriptor first.
    while (holders_.size() > size_t(kKeptFolders)) {
        auto victim = holders_.end();
        for (auto it = holders_.begin(); it != holders_.end(); ++it) {
            const Node* n = *it;
            if (n->fdUsers == 0 && n->parts == 0 && n->listed
                && (victim == holders_.end() || n->depth < (*victim)->depth))
                victim = it;
        }
        if (victim == holders_.end())
            return;
        CloseFolder((*victim)->fd);
        (*victim)->fd = -1;
        holders_.erase(victim);
    }
}

int ParallelWalk::reopen(Node* node, std::unique_lock<std::mutex>& lock, bool upward)
{
    // Down from the nearest folder above that kept its descriptor (the start
    // folder always does), name by name, or up through ".." from the nearest one
    // below it, whichever is shorter; each folder on the way is checked to be
    // still the one listed.
    Node* above = node;
    while (above->fd < 0)
        above = above->parent;
    Node* below = nullptr;
    uint32_t shortest = node->depth - above->depth;
    for (Node* h : holders_) {
        if (!upward || h->depth <= node->depth || h->depth - node->depth >= shortest)
            continue;
        const Node* a = h;
        while (a->depth > node->depth)
            a = a->parent;
        if (a == node) {
            below = h;
            shortest = h->depth - node->depth;
        }
    }
    // The folders to open, in order; copied, for a folder below may be done and
    // freed meanwhile (and so its descriptor is taken as a copy, too). The one
    // above outlives this call.
    struct Step {
        std::string name;
        FolderIdentity id;
    };
    std::vector<Step> way;
    if (below) {
        for (const Node* a = below->parent; a != node->parent; a = a->parent)
            way.push_back({{}, a->id});
    } else {
        for (const Node* a = node; a != above; a = a->parent)
            way.push_back({a->name, a->id});
        std::reverse(way.begin(), way.end());
    }
    const int fromFd = below ? ::dup(below->fd) : above->fd;
    if (!below)
        ++above->fdUsers;
    lock.unlock();
    int fd = fromFd;
    for (const Step& step : way) {
        const int next = below ? OpenParentFolder(fd) : OpenFolderAt(fd, step.name.c_str());
        FolderIdentity id;
        const bool same = next >= 0 && IdentifyFolder(next, id) && id == step.id;
        if (fd != fromFd)
            CloseFolder(fd);
        if (!same) {
            CloseFolder(next);
            fd = -1;
            break;
        }
        fd = next;
    }
    if (below)
        CloseFolder(fromFd);
    relock(lock);
    if (!below)
        doneWithFolder(above);
    if (fd < 0) {
        // Up may fail where down does not (a folder reached through a link has
        // another ".."): then down.
        return below ? reopen(node, lock, false) : -1;
    }
    if (node->fd >= 0) { // another worker was quicker
        CloseFolder(fd);
        ++node->fdUsers;
        return node->fd;
    }
    ++node->fdUsers;
    keep(node, fd);
    return fd;
}

// ---------------------------------------------------------------- progress of the work

void ParallelWalk::listed(Node* node, bool cut)
{
    node->listed = true;
    node->record.cut = cut;
    size_t bytes = node->record.Bytes() + node->pending.capacity() * sizeof(uint32_t);
    if (!cut) {
        for (const auto& child : node->children) {
            bytes += sizeof(Node) + child->name.capacity();
            push({child.get(), 0, 0, nullptr});
        }
        node->unopened = int(node->children.size());
        const size_t parts = (node->pending.size() + kPartFiles - 1) / kPartFiles;
        for (size_t k = 0; k < parts; ++k)
            push({node, uint32_t(k + 1), 0, nullptr});
        node->parts = int(parts);
        if (node->children.size() + parts > 1)
            work_.notify_all();
        else if (node->children.size() + parts == 1)
            work_.notify_one();
    }
    node->bytes = bytes;
    ahead_.fetch_add(bytes, std::memory_order_relaxed);
    if (node->parts == 0) {
        node->complete.store(true, std::memory_order_release);
        ready_.notify_all();
    }
    closeIfDone(node);
}

void ParallelWalk::partDone(Node* node)
{
    if (--node->parts == 0) {
        node->complete.store(true, std::memory_order_release);
        ready_.notify_all();
    }
    closeIfDone(node);
}

// ---------------------------------------------------------------- the caller's side

bool ParallelWalk::waitFor(Node* node)
{
    if (node->complete.load(std::memory_order_acquire))
        return true;
    std::unique_lock lock(mutex_);
    while (!node->complete.load(std::memory_order_acquire)) {
        if (stopping())
            return false;
        needed_ = node;
        // Waiting costs more than the work: the caller takes the first piece of
        // work itself, which is most often the folder it waits for.
        Task task;
        if (pick(task)) {
            runTask(*workers_.front(), task, lock);
            continue;
        }
        if (ahead_.load(std::memory_order_relaxed) >= kAheadBytes)
            work_.notify_all(); // the folder waited for may go beyond the limit
        ready_.wait_for(lock, kCancelPoll);
    }
    needed_ = nullptr;
    return true;
}

bool ParallelWalk::replay(Node* node, const std::string& folder)
{
    const FolderRecord& record = node->record;
    const int32_t filesBefore = AllFiles;
    int32_t subFolders = 0;
    FindData b;
    for (const FolderItem& item : record.items) {
        if (item.kind == Kind::File && (item.verdict == Verdict::Unresolved || item.verdict == Verdict::Pending)) {
            FindBreak = true; // cancelled before this file was decided
            break;
        }
        AllFiles = filesBefore + int32_t(item.filesSoFar);
        const std::string_view name = record.Name(item);
        switch (item.kind) {
        case Kind::Folder:
            b.SetName(name);
            b.isDirectory = true;
            b.dirType = item.dirType;
            if (OnAddPath)
                OnAddPath(this, folder, b);
            if (item.linkSkip && OnSkip)
                OnSkip(this, folder + std::string(name), item.reason);
            subFolders += item.enter;
            break;
        case Kind::File:
            if (item.verdict == Verdict::Accepted) {
                b.SetName(name);
                b.isDirectory = false;
                b.dirType = item.dirType;
                b.SetStat(item.attributes, item.lastWrite, item.size, item.regular);
                if (OnAddFileonly)
                    OnAddFileonly(this, b);
            } else if (item.verdict == Verdict::Skipped && OnSkip) {
                OnSkip(this, folder + std::string(name), item.reason);
            }
            break;
        case Kind::Skip:
            if (OnSkip)
                OnSkip(this, folder + std::string(name), item.reason);
            break;
        }
        if (FindBreak)
            break;
    }
    if (!FindBreak) {
        AllFiles = filesBefore + int32_t(record.files);
        if (record.cut)
            FindBreak = true;
        else if (record.listingFailed && OnSkip)
            OnSkip(this, folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder, record.listingReason);
    }
    AllOrdner += subFolders;
    giveBack(node);
    return !FindBreak;
}

void ParallelWalk::giveBack(Node* node)
{
    const size_t was = ahead_.fetch_sub(node->bytes, std::memory_order_relaxed);
    if (was >= kAheadBytes && was - node->bytes < kAheadBytes) {
        std::lock_guard lock(mutex_); // no worker between its test and its wait
        work_.notify_all();           // room for work ahead again
    }
    node->bytes = 0;
}

void ParallelWalk::FindFiles(const std::string& path)
{
    AllOrdner = 1;
    AllFiles = 0;
    FindBreak = false;
    stop_.store(false);

    std::string start = path;
    if (start.size() > 1 && start.back() == '/')
        start.pop_back();
    if (start.empty())
        return;
    const int fd = OpenFolderPath(start);
    if (fd < 0) {
        const int error = errno;
        if (OnSkip)
            OnSkip(this, start, error == ENOENT || error == ENOTDIR ? SkipReason::FolderNotFound : SkipReasonOfError(error));
        return;
    }
    auto root = std::make_unique<Node>();
    root->name = start;
    root->fd = fd;
    IdentifyFolder(fd, root->id);
    // A start folder inside a pseudo file system is walked all the same.
    root->pseudo = OnPseudoFileSystem(fd);
    Node* top = root.get();
    startThreads();
    {
        std::lock_guard lock(mutex_);
        root_ = std::move(root);
        push({top, 0, 0, nullptr});
    }
    work_.notify_one();
    try {
        walkTree(top, start.back() == '/' ? start : start + "/");
    } catch (...) {
        finishRun();
        throw;
    }
    finishRun();
    std::exception_ptr failure;
    {
        std::lock_guard lock(mutex_);
        std::swap(failure, failure_);
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Sends the events of the tree below top in the serial order, each folder's once
// its work is done.
void ParallelWalk::walkTree(Node* top, std::string folder)
{
    struct Frame {
        Node* node;
        size_t next;
        size_t pathLength;
    };
    std::vector<Frame> stack;
    if (!waitFor(top)) {
        FindBreak = true;
        return;
    }
    if (!replay(top, folder))
        return;
    stack.push_back({top, 0, folder.size()});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        Node* parent = frame.node;
        if (frame.next >= parent->children.size()) {
            stack.pop_back();
            if (!stack.empty()) // its whole tree is done: no worker holds any of it
                stack.back().node->children[parent->index].reset();
            continue;
        }
        Node* child = parent->children[frame.next++].get();
        folder.resize(frame.pathLength);
        folder.append(child->name);
        if (!waitFor(child)) {
            FindBreak = true;
            return;
        }
        if (child->record.refused) {
            if (OnSkip)
                OnSkip(this, folder, child->record.refusedReason);
            giveBack(child);
            parent->children[child->index].reset();
            if (FindBreak)
                return;
            continue;
        }
        folder.push_back('/');
        if (!replay(child, folder))
            return;
        stack.push_back({child, 0, folder.size()});
    }
}

void ParallelWalk::finishRun()
{
    std::unique_ptr<Node> tree;
    {
        std::unique_lock lock(mutex_);
        stop_.store(true);
        work_.notify_all();
        ready_.wait(lock, [this] { return running_ == 0; });
        listings_.clear();
        contents_.clear();
        holders_.clear();
        needed_ = nullptr;
        ahead_.store(0);
        tree = std::move(root_);
    }
    // Freed level by level: a tree of any depth, without deep recursion.
    std::vector<std::unique_ptr<Node>> nodes;
    if (tree)
        nodes.push_back(std::move(tree));
    while (!nodes.empty()) {
        std::unique_ptr<Node> n = std::move(nodes.back());
        nodes.pop_back();
        for (auto& child : n->children)
            if (child)
                nodes.push_back(std::move(child));
    }
}

} // namespace vorlix
