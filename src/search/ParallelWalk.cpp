#include "search/ParallelWalk.h"

#include <cerrno>

#include "platform/FileKind.h"
#include "search/ParallelWalkWork.h"
#include "search/SubFolder.h"

namespace vorlix {

// ---------------------------------------------------------------- the walk

ParallelWalk::ParallelWalk(const myFFRecr& criteria, int threads)
    : rules_(criteria)
{
    rules_.Prepare();
    // The caller works too, while it waits: one worker for it, one per thread besides.
    threads = std::max(threads, 2);
    for (int i = 0; i < threads; ++i)
        workers_.push_back(std::make_unique<Worker>(*this));
}

void ParallelWalk::startThreads()
{
    // Started with the first walk, which finds the settings made after construction.
    for (size_t i = threads_.size() + 1; i < workers_.size(); ++i)
        threads_.emplace_back([this, i] { workerLoop(*workers_[i], i); });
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
    return precedes(a.node, b.node);
}

// A folder's own work comes before everything below it; of two others, the one
// below the earlier sub-folder of their nearest common folder. The jumps find
// that folder in steps that grow with the log of the depth, not the depth.
bool ParallelWalk::precedes(const Node* x, const Node* y)
{
    if (x->depth > y->depth) {
        x = ancestorAt(x, y->depth);
        if (x == y)
            return false;
    } else if (y->depth > x->depth) {
        y = ancestorAt(y, x->depth);
        if (y == x)
            return true;
    }
    // Two folders of one depth have their jumps at one depth, too: where the jumps
    // differ, the common folder lies above them.
    while (x->parent != y->parent) {
        if (x->jump != y->jump) {
            x = x->jump;
            y = y->jump;
        } else {
            x = x->parent;
            y = y->parent;
        }
    }
    return x->index < y->index;
}

const ParallelWalk::Node* ParallelWalk::ancestorAt(const Node* node, uint32_t depth)
{
    while (node->depth > depth)
        node = node->jump->depth >= depth ? node->jump : node->parent;
    return node;
}

void ParallelWalk::push(const Task& task)
{
    std::vector<Task>& heap = task.kind == Work::Listing ? listings_ : contents_;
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

void ParallelWalk::workerLoop(Worker& worker, size_t index)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        Task task;
        work_.wait(lock, [&] { return quit_ || (index < size_t(active_) && pick(task)); });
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
        if (!failure_)
            failure_ = std::current_exception();
        requestStop();
    }
    if (--running_ == 0 && stopping())
        ready_.notify_all();
}

// ---------------------------------------------------------------- progress of the work

void ParallelWalk::listed(Node* node, bool cut, bool listerGoesOn)
{
    node->listed = true;
    node->record.cut = cut;
    size_t bytes = node->record.Bytes() + node->pending.capacity() * sizeof(uint32_t);
    if (!cut) {
        for (const auto& child : node->children) {
            bytes += sizeof(Node) + child->name.capacity();
            push({Work::Listing, child.get(), 0, 0, nullptr});
        }
        node->unopened = int(node->children.size());
        const size_t parts = (node->pending.size() + kPartFiles - 1) / kPartFiles;
        for (size_t k = 0; k < parts; ++k)
            push({Work::ContentPart, node, uint32_t(k + 1), 0, nullptr});
        node->parts = int(parts);
        // A worker goes on with the first of them itself: others are woken only
        // for the rest (a chain of single folders wakes nobody). The caller goes
        // on with the events instead.
        const size_t added = node->children.size() + parts;
        const size_t rest = listerGoesOn && added > 0 ? added - 1 : added;
        if (rest > 1)
            work_.notify_all();
        else if (rest == 1)
            work_.notify_one();
    }
    node->bytes = bytes;
    const size_t now = ahead_.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    if (now > peakAhead_.load(std::memory_order_relaxed))
        peakAhead_.store(now, std::memory_order_relaxed);
    closeIfDone(node);
    if (node->parts == 0)
        markComplete(node);
}

void ParallelWalk::partDone(Node* node)
{
    --node->parts;
    closeIfDone(node);
    if (node->parts == 0)
        markComplete(node);
}

void ParallelWalk::markComplete(Node* node)
{
    // The last touch of the node by a worker: the caller may free it as soon as
    // it sees this, without taking the lock.
    node->complete.store(true, std::memory_order_release);
    ready_.notify_all();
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
    const int32_t filesBefore = FilesCounted;
    int32_t subFolders = 0;
    size_t fileItems = 0;
    FindData b;
    for (const FolderItem& item : record.items) {
        if (item.kind == Kind::File && (item.verdict == Verdict::Unresolved || item.verdict == Verdict::Pending)) {
            StopAsked = true; // cancelled before this file was decided
            break;
        }
        FilesCounted = filesBefore + int32_t(item.filesSoFar);
        const std::string_view name = record.Name(item);
        switch (item.kind) {
        case Kind::Folder:
            b.SetName(name);
            b.isDirectory = true;
            b.dirType = item.dirType;
            if (OnFolderEntry)
                OnFolderEntry(folder, b);
            if (item.linkSkip && OnSkip)
                OnSkip(folder + std::string(name), item.reason);
            subFolders += item.enter;
            break;
        case Kind::File:
            ++fileItems;
            if (item.verdict == Verdict::Accepted) {
                b.SetName(name);
                b.isDirectory = false;
                b.dirType = item.dirType;
                if (item.facts)
                    b.SetStat(item.attributes, item.lastWrite, item.size, item.regular);
                if (OnHit)
                    OnHit(b, fileItems <= record.places.size() ? &record.places[fileItems - 1] : nullptr);
            } else if (item.verdict == Verdict::Skipped && OnSkip) {
                OnSkip(folder + std::string(name), item.reason);
            }
            break;
        case Kind::Skip:
            if (OnSkip)
                OnSkip(folder + std::string(name), item.reason);
            break;
        }
        if (StopAsked)
            break;
    }
    if (!StopAsked) {
        FilesCounted = filesBefore + int32_t(record.files);
        if (record.cut)
            StopAsked = true;
        else if (record.listingFailed && OnSkip)
            OnSkip(folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder, record.listingReason);
    }
    FoldersCounted += subFolders;
    giveBack(node);
    // Only the sub-folders are needed from here on: a deep tree keeps no records.
    node->record = FolderRecord{};
    node->pending = {};
    node->bigFiles.clear();
    return !StopAsked;
}

void ParallelWalk::giveBack(Node* node)
{
    const size_t was = ahead_.fetch_sub(node->bytes, std::memory_order_relaxed);
    if (was >= kAheadBytes && was - node->bytes < kAheadBytes) {
        std::lock_guard lock(mutex_); // no worker between its test and its wait
        work_.notify_all();           // room for work ahead again
    }
}

void ParallelWalk::FindFiles(const std::string& path)
{
    FoldersCounted = 1;
    FilesCounted = 0;
    StopAsked = false;
    stop_.store(false);
    peakAhead_.store(0);

    const StartFolder start = OpenStartFolder(path);
    if (start.path.empty())
        return;
    if (start.folder.fd < 0) {
        if (OnSkip)
            OnSkip(start.path, start.folder.refused);
        return;
    }
    auto root = std::make_unique<Node>();
    root->name = start.path;
    root->fd = start.folder.fd;
    root->id = start.folder.id;
    root->pseudo = start.folder.pseudo;
    Node* top = root.get();
    startThreads();
    {
        std::lock_guard lock(mutex_);
        planDescriptors();
        starved_.store(false);
        byId_.emplace(top->id, top);
        root_ = std::move(root);
        push({Work::Listing, top, 0, 0, nullptr});
    }
    work_.notify_one();
    try {
        walkTree(top, start.path.back() == '/' ? start.path : start.path + "/");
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
        StopAsked = true;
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
                retire(std::move(stack.back().node->children[parent->index]));
            continue;
        }
        Node* child = parent->children[frame.next++].get();
        folder.resize(frame.pathLength);
        folder.append(child->name);
        if (!waitFor(child)) {
            StopAsked = true;
            return;
        }
        if (child->record.refused) {
            if (OnSkip)
                OnSkip(folder, child->record.refusedReason);
            giveBack(child);
            parent->children[child->index].reset();
            if (StopAsked)
                return;
            continue;
        }
        folder.push_back('/');
        if (!replay(child, folder))
            return;
        stack.push_back({child, 0, folder.size()});
    }
}

// Frees folders whose whole tree is done, a batch at a time: first they leave
// byId_, under the lock that the workers' look-ups hold.
void ParallelWalk::retire(std::unique_ptr<Node> node)
{
    constexpr size_t kBatch = 64;
    retired_.push_back(std::move(node));
    if (retired_.size() < kBatch)
        return;
    {
        std::lock_guard lock(mutex_);
        for (const auto& n : retired_) {
            auto [from, to] = byId_.equal_range(n->id);
            for (; from != to; ++from)
                if (from->second == n.get()) {
                    byId_.erase(from);
                    break;
                }
        }
    }
    retired_.clear();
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
        byId_.clear();
        tree = std::move(root_);
    }
    retired_.clear();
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

