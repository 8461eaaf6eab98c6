#include "search/ParallelWalkWork.h"

#include "platform/FileKind.h"

namespace vorlix {

ParallelWalk::Worker::Worker(ParallelWalk& walk)
    : walk_(walk), documents_(walk.Documents)
{
    searcher_.SetPattern(walk.rules_.FindString());
    searcher_.SetCaseSensitive(walk.rules_.PatternCase());
    searcher_.OnPoll = [this] {
        if (walk_.OnContentPoll)
            walk_.OnContentPoll();
        // A piece of a large file after one that found the text is not needed.
        return !walk_.stopping() && !(decided_ && decided_->load(std::memory_order_relaxed) < piece_);
    };
}

void ParallelWalk::Worker::Run(const Task& task, std::unique_lock<std::mutex>& lock)
{
    switch (task.kind) {
    case Work::Listing:
        list(task.node, lock);
        break;
    case Work::ContentPart:
        searchPart(task.node, task.part, lock);
        break;
    case Work::BigPiece:
        searchPiece(task, lock);
        break;
    }
}

// One folder's entries into its record, in listing order, as the serial walker
// raises their events. A file whose content is to be searched is left pending
// for the content parts; the others' facts are taken now, while the listing's
// descriptor is open. A link on a pseudo file system marks its own folder item,
// which the events report right after it.
struct ParallelWalk::Worker::ListingSink {
    Worker& worker;
    FolderRecord& record;
    std::vector<uint32_t>& pending;
    uint32_t files = 0;
    bool cut = false;

    void Folder(const FindData& e, EntryRules::Entering entering)
    {
        FolderItem& item = record.Add(Kind::Folder, e.Name(), files);
        item.dirType = e.dirType;
        item.enter = entering == EntryRules::Entering::Yes;
        if (entering == EntryRules::Entering::LinkOnPseudo) {
            item.linkSkip = true;
            item.reason = SkipReason::LinkOnPseudoFileSystem;
        }
        if (item.enter)
            worker.subFolders_.emplace_back(e.Name());
    }
    void FileSeen() { ++files; }
    void File(const FindData& e)
    {
        FolderItem& item = record.Add(Kind::File, e.Name(), files);
        item.dirType = e.dirType;
        if (worker.walk_.rules_.TestsContent()) {
            item.verdict = Verdict::Pending;
            pending.push_back(uint32_t(record.items.size() - 1));
        } else if (worker.walk_.Facts || e.StatDone()) {
            takeFacts(item, e);
        }
    }
    void Skip(std::string_view name, SkipReason reason) { record.Add(Kind::Skip, name, files).reason = reason; }
    bool Stopped()
    {
        cut = worker.walk_.stop_.load(std::memory_order_relaxed);
        return cut;
    }
};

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
    bool cut = false;
    {
        Unlocked unlocked(lock);
        if (parent && parentFd >= 0)
            sub = open(node, parentFd);
        if (sub.fd >= 0)
            cut = listFolder(node, sub);
    }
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

// Opens node below its parent's descriptor; without the lock, which the test for
// a link back onto the path takes itself for a moment.
SubFolder ParallelWalk::Worker::open(Node* node, int parentFd)
{
    const Node* parent = node->parent;
    const auto onPath = [&](const FolderIdentity& id) {
        std::unique_lock lock(walk_.mutex_, std::defer_lock);
        relock(lock);
        return walk_.onPath(parent, id); // a link back to a folder on the path
    };
    SubFolder sub;
    for (int attempt = 0;; ++attempt) {
        sub = EnterSubFolder(parentFd, node->name.c_str(), parent->id, parent->pseudo, onPath);
        if (sub.fd >= 0 || sub.refused != SkipReason::TooManyOpenFiles || !walk_.waitForRoom(attempt))
            break;
    }
    if (sub.fd >= 0)
        walk_.roomFound();
    return sub;
}

// Lists the open folder into node's record and makes its sub-folders' nodes;
// without the lock: nobody sees either before listed(). True when a stop cut
// the listing short.
bool ParallelWalk::Worker::listFolder(Node* node, const SubFolder& sub)
{
    FolderRecord& record = node->record;
    node->pending.clear();
    record.items.reserve(16);
    record.names.reserve(256);
    subFolders_.clear();
    ListingSink sink{*this, record, node->pending};
    listing_.Attach(sub.fd);
    struct Closer {
        FolderListing& listing;
        ~Closer() { listing.Close(); }
    } closer{listing_};
    const int error = ListEntries(listing_, walk_.rules_, sub.pseudo, folded_, sink);
    record.files = sink.files;
    record.places.resize(node->pending.size()); // each written by the content test of its file
    if (sink.cut) {
        for (uint32_t index : node->pending)
            record.items[index].verdict = Verdict::Unresolved;
        return true;
    }
    if (error != 0) {
        // A folder removed while it is listed reads as ENOENT.
        record.listingFailed = true;
        record.listingReason = error == ENOENT ? SkipReason::Vanished : SkipReason::ReadIncomplete;
    }
    node->children.reserve(subFolders_.size());
    for (size_t i = 0; i < subFolders_.size(); ++i) {
        auto child = std::make_unique<Node>();
        child->parent = node;
        child->jump = Node::JumpBelow(node);
        child->depth = node->depth + 1;
        child->index = uint32_t(i);
        child->name = std::move(subFolders_[i]);
        node->children.push_back(std::move(child));
    }
    return false;
}

void ParallelWalk::Worker::searchPart(Node* node, uint32_t part, std::unique_lock<std::mutex>& lock)
{
    SkipReason why = SkipReason::Vanished;
    const int dirFd = walk_.useFolder(node, lock, why);
    {
        Unlocked unlocked(lock);
        searcher_.PollBytes = walk_.PollBytes;
        searcher_.WantPlace = walk_.Places;
        const size_t begin = size_t(part - 1) * kPartFiles;
        const size_t end = std::min(begin + kPartFiles, node->pending.size());
        size_t at = begin;
        // A file that is not in the page cache: the others of this part are asked for
        // now, so that their reads wait in the disk's queue together, not one by one.
        searcher_.OnNotCached = [&] { prefetch(node, dirFd, begin, at + 1, end); };
        for (; at < end; ++at) {
            const uint32_t index = node->pending[at];
            FolderItem& item = node->record.items[index];
            if (walk_.stopping()) {
                item.verdict = Verdict::Unresolved;
            } else if (dirFd < 0) {
                item.verdict = Verdict::Skipped;
                item.reason = why;
            } else {
                searchFile(node, dirFd, index, uint32_t(at), part, ahead_[at - begin]);
            }
            closeAhead(ahead_[at - begin].Forget());
        }
        searcher_.OnNotCached = nullptr;
        searcher_.ReleaseFile();
        for (Opened& o : ahead_)
            closeAhead(o.Forget());
    }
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
        o.file = OpenContent(dirFd, name.c_str());
        if (o.file.fd < 0)
            walk_.giveAhead();
        if (o.file.fd < 0 && SkipReasonOfError(o.file.error) == SkipReason::TooManyOpenFiles) {
            o.Forget(); // left to the search, which waits for a descriptor
            return;
        }
        o.taken = true;
        if (o.file.fd >= 0 && o.file.size < kSplitFrom)
            AdviseWillNeed(o.file.fd, 0, std::min<int64_t>(o.file.size, kReadAhead));
    }
}

void ParallelWalk::Worker::closeAhead(int fd)
{
    if (fd >= 0) {
        ::close(fd);
        walk_.giveAhead();
    }
}

// The content test of one file of a folder listed before; opened already when
// it was asked for ahead.
void ParallelWalk::Worker::searchFile(Node* node, int dirFd, uint32_t index, uint32_t slot, uint32_t part, Opened& opened)
{
    FolderRecord& record = node->record;
    FolderItem& item = record.items[index];
    FindData e;
    e.SetName(record.Name(item));
    e.dirType = item.dirType;
    e.dirFd = dirFd;
    ContentOutcome outcome;
    ContentFile file;
    if (opened.taken) {
        file = opened.file;
        opened.file.fd = -1;
        if (file.fd >= 0)
            walk_.giveAhead(); // the searcher owns it now
    } else if (!ContentReadable(e, outcome)) {
        item.verdict = outcome.verdict == ContentOutcome::Skipped ? Verdict::Skipped : Verdict::Rejected;
        item.reason = outcome.reason;
        return;
    } else {
        walk_.withRoom([&] {
            file = OpenContent(dirFd, e.cFileName);
            errno = file.error;
            return file.fd;
        });
    }
    // Searched in pieces, the file stays open beyond this work: a descriptor
    // opened ahead. Without one to spare it is searched whole, here. A document
    // is taken out whole by one thread.
    if (file.fd >= 0 && file.size >= kSplitFrom && documents_.Enabled())
        documents_.Classify(file);
    if (file.fd >= 0 && file.size >= kSplitFrom && file.document == DocumentKind::None && walk_.takeAhead()) {
        split(node, index, slot, part, file);
        return;
    }
    const bool searched = file.fd >= 0;
    outcome = TestContent(searcher_, file, record.Name(item), &documents_);
    if (outcome.verdict == ContentOutcome::Found) {
        e.SetStatFrom(file.facts);
        takeFacts(item, e);
        item.verdict = Verdict::Accepted;
        record.places[slot] = std::move(outcome.place);
    } else if (searched && walk_.stopping()) {
        item.verdict = Verdict::Unresolved;
    } else if (outcome.verdict == ContentOutcome::Skipped) {
        item.verdict = Verdict::Skipped;
        item.reason = outcome.reason;
    } else {
        item.verdict = Verdict::Rejected;
    }
}

// Without the lock; takes it to hand the pieces out.
void ParallelWalk::Worker::split(Node* node, uint32_t index, uint32_t slot, uint32_t part, const ContentFile& file)
{
    auto big = std::make_unique<BigFile>();
    big->fd = file.fd;
    big->size = file.size;
    big->item = index;
    big->slot = slot;
    big->facts = file.facts;
    const size_t pieces = size_t((file.size + kPieceBytes - 1) / kPieceBytes);
    big->pieces.resize(pieces);
    big->remaining = int(pieces);
    std::unique_lock lock(walk_.mutex_);
    node->parts += int(pieces);
    for (size_t p = 0; p < pieces; ++p)
        walk_.push({Work::BigPiece, node, part, uint32_t(p + 1), big.get()});
    node->bigFiles.push_back(std::move(big));
    walk_.work_.notify_all();
}

void ParallelWalk::Worker::searchPiece(const Task& task, std::unique_lock<std::mutex>& lock)
{
    BigFile& big = *task.big;
    const int64_t p = task.piece - 1;
    {
        Unlocked unlocked(lock);
        BigFile::Piece& piece = big.pieces[size_t(p)];
        const int64_t from = p * kPieceBytes;
        const int64_t to = std::min(big.size, from + kPieceBytes);
        if (big.decided.load() > p) {
            // The pieces are read at once by several threads: the kernel cannot see a
            // file read from start to end, so each asks for its own bytes ahead.
            AdviseWillNeed(big.fd, from, to - from);
            searcher_.PollBytes = walk_.PollBytes;
            searcher_.WantPlace = walk_.Places;
            searcher_.BorrowFile(big.fd, big.size);
            decided_ = &big.decided;
            piece_ = p;
            if (searcher_.FindFirstIn(from, to) >= 0) {
                piece.found = true;
                piece.place = searcher_.Place();
            } else if (walk_.stopping()) {
                piece.cut = true;
            } else if (searcher_.ReadIncomplete()) {
                piece.unreadable = true;
            } else {
                piece.breaks = searcher_.LineBreaksTo(to);
            }
            decided_ = nullptr;
            searcher_.ReleaseFile();
            if (piece.found || piece.unreadable) {
                int64_t seen = big.decided.load();
                while (p < seen && !big.decided.compare_exchange_weak(seen, p)) {
                }
            }
        }
    }
    if (--big.remaining == 0) {
        countLinesBefore(big);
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
    for (BigFile::Piece& piece : big.pieces) {
        if (piece.cut) {
            item.verdict = Verdict::Unresolved;
            return;
        }
        if (piece.found) {
            record.places[big.slot] = std::move(piece.place);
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

// A piece counts the lines of a match from its own start: the pieces before the
// first decisive one, all searched to their end, add theirs.
void ParallelWalk::Worker::countLinesBefore(BigFile& big)
{
    uint64_t before = 0;
    for (BigFile::Piece& piece : big.pieces) {
        if (piece.found)
            piece.place.line = uint32_t(std::min<uint64_t>(piece.place.line + before, UINT32_MAX));
        if (piece.found || piece.cut || piece.unreadable)
            return;
        before += piece.breaks;
    }
}

} // namespace vorlix
