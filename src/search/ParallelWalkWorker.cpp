#include "search/ParallelWalkWork.h"

#include "platform/FileKind.h"
#include "search/SubFolder.h"

namespace vorlix {

void ParallelWalk::Worker::list(Node* node, std::unique_lock<std::mutex>& lock)
{
    FolderRecord& record = node->record;
    Node* parent = node->parent;
    // The start folder was opened by FindFiles; any other is opened below its
    // parent, whose descriptor stays in use until the listing is done. A parent
    // that cannot be opened again (no longer where it was, or no descriptor free)
    // leaves none of its sub-folders to reach.
    SubFolder sub;
    const int parentFd = parent ? walk_.useFolder(parent, lock, sub.refused) : -1;
    if (!parent) {
        sub.fd = node->fd;
        sub.id = node->id;
        sub.pseudo = node->pseudo;
    }
    lock.unlock();
    if (parent && parentFd >= 0) {
        const auto onPath = [&](const FolderIdentity& id) {
            relock(lock);
            const bool on = walk_.onPath(parent, id); // a link back to a folder on the path
            lock.unlock();
            return on;
        };
        for (int attempt = 0;; ++attempt) {
            sub = EnterSubFolder(parentFd, node->name.c_str(), parent->id, parent->pseudo, onPath);
            if (sub.fd >= 0 || sub.refused != SkipReason::TooManyOpenFiles || !walk_.waitForRoom(attempt))
                break;
        }
        if (sub.fd >= 0)
            walk_.roomFound();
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
                child->jump = Node::JumpBelow(node);
                child->depth = node->depth + 1;
                child->index = uint32_t(i);
                child->name = std::move(subFolders[i]);
                node->children.push_back(std::move(child));
            }
        }
    }

    relock(lock);
    // A worker thread takes the next piece of work as soon as this one is done;
    // the caller, whose worker is the first, sends events first.
    const bool goesOn = this != walk_.workers_.front().get();
    if (parent) {
        --parent->unopened;
        if (parentFd >= 0)
            walk_.doneWithFolder(parent);
        else
            walk_.closeIfDone(parent);
        if (sub.fd < 0) {
            record.refused = true;
            record.refusedReason = sub.refused;
            walk_.listed(node, false, goesOn);
            return;
        }
        node->id = sub.id;
        node->pseudo = sub.pseudo;
        walk_.byId_.emplace(sub.id, node);
        walk_.keep(node, sub.fd);
    }
    walk_.listed(node, cut, goesOn);
}

void ParallelWalk::Worker::searchPart(Node* node, uint32_t part, std::unique_lock<std::mutex>& lock)
{
    SkipReason why = SkipReason::Vanished;
    const int dirFd = walk_.useFolder(node, lock, why);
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
            item.reason = why;
        } else {
            searchFile(node, dirFd, index, part, ahead_[at - begin]);
        }
        closeAhead(ahead_[at - begin].Forget());
    }
    searcher.OnNotCached = nullptr;
    searcher.ReleaseFile();
    for (Opened& o : ahead_)
        closeAhead(o.Forget());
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
        if (!walk_.takeAhead()) // enough descriptors open ahead
            return;
        const std::string name(node->record.Name(item));
        o.fd = OpenRegularFileAt(dirFd, name.c_str(), o.size, &o.error, &o.facts);
        if (o.fd < 0)
            walk_.giveAhead();
        if (o.fd < 0 && SkipReasonOfError(o.error) == SkipReason::TooManyOpenFiles) {
            o.Forget(); // left to the search, which waits for a descriptor
            return;
        }
        o.taken = true;
        if (o.fd >= 0 && o.size < kSplitFrom)
            AdviseWillNeed(o.fd, 0, std::min<int64_t>(o.size, kReadAhead));
    }
}

void ParallelWalk::Worker::closeAhead(int fd)
{
    if (fd >= 0) {
        ::close(fd);
        walk_.giveAhead();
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
            walk_.giveAhead(); // the searcher owns it now
    } else {
        fd = walk_.withRoom([&] {
            const int f = OpenRegularFileAt(dirFd, e.cFileName, size, &error, &facts);
            errno = error;
            return f;
        });
    }
    if (fd < 0) {
        item.verdict = error != 0 ? Verdict::Skipped : Verdict::Rejected;
        item.reason = SkipReasonOfError(error);
        return;
    }
    // Searched in pieces, the file stays open beyond this work: a descriptor
    // opened ahead. Without one to spare it is searched whole, here.
    if (size >= kSplitFrom && walk_.takeAhead()) {
        split(node, index, part, fd, size, facts);
        return;
    }
    TFileSearch& searcher = lister_.Searcher;
    searcher.AdoptFile(fd, size, record.Name(item));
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
    if (big.decided.load() > p) {
        // The pieces are read at once by several threads: the kernel cannot see a
        // file read from start to end, so each asks for its own bytes ahead.
        AdviseWillNeed(big.fd, from, to - from);
        TFileSearch& searcher = lister_.Searcher;
        searcher.PollBytes = walk_.PollBytes;
        searcher.BorrowFile(big.fd, big.size);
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
        walk_.giveAhead();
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

} // namespace vorlix
