#include "search/ParallelWalkWork.h"

#include <thread>

namespace vorlix {

// ---------------------------------------------------------------- descriptors

void ParallelWalk::planDescriptors()
{
    const DescriptorPlan plan = PlanDescriptors(int(workers_.size()));
    active_ = plan.workers;
    keptLimit_ = plan.keptFolders;
    aheadBudget_.store(plan.filesAhead);
}

int ParallelWalk::useFolder(Node* node, std::unique_lock<std::mutex>& lock, SkipReason& why)
{
    if (node->fd >= 0) {
        ++node->fdUsers;
        return node->fd;
    }
    return reopen(node, lock, why);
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
    if (holders_.size() > size_t(keptLimit_))
        evict(size_t(keptLimit_));
}

void ParallelWalk::closeIfDone(Node* node)
{
    if (node->fd < 0 || !node->parent || node->fdUsers > 0 || node->unopened > 0 || node->parts > 0 || !node->listed)
        return;
    // The way back up to a parent that lost its descriptor and still has
    // sub-folders to open: "..", when it leads to the same folder.
    Node* parent = node->parent;
    const int up = parent->fd < 0 && parent->unopened > 0 ? OpenSameFolderAlong(node->fd, {{"..", parent->id}}) : -1;
    CloseFolder(node->fd);
    node->fd = -1;
    holders_.erase(std::find(holders_.begin(), holders_.end(), node));
    if (up >= 0)
        keep(parent, up);
}

bool ParallelWalk::evict(size_t most)
{
    // The one nearest the start folder goes first: its next sub-folder comes last
    // in the order, and it is opened again in the fewest steps.
    bool closed = false;
    while (holders_.size() > most) {
        auto victim = holders_.end();
        for (auto it = holders_.begin(); it != holders_.end(); ++it) {
            const Node* n = *it;
            if (n->fdUsers > 0 || !n->listed)
                continue;
            if (victim == holders_.end() || n->depth < (*victim)->depth)
                victim = it;
        }
        if (victim == holders_.end())
            break;
        CloseFolder((*victim)->fd);
        (*victim)->fd = -1;
        holders_.erase(victim);
        closed = true;
    }
    return closed;
}

int ParallelWalk::reopen(Node* node, std::unique_lock<std::mutex>& lock, SkipReason& why, bool upward)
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
        if (ancestorAt(h, node->depth) == node) {
            below = h;
            shortest = h->depth - node->depth;
        }
    }
    // The folders to open, in order; copied, for a folder below may be done and
    // freed meanwhile (and so its descriptor is taken as a copy, too). The one
    // above outlives this call.
    std::vector<FolderStep> way;
    int fromFd = above->fd;
    if (below) {
        fromFd = ::dup(below->fd);
        if (fromFd < 0) // no descriptor for the copy: down, from the one above
            return reopen(node, lock, why, false);
        for (const Node* a = below->parent; a != node->parent; a = a->parent)
            way.push_back({"..", a->id});
    } else {
        for (const Node* a = node; a != above; a = a->parent)
            way.push_back({a->name, a->id});
        std::reverse(way.begin(), way.end());
        ++above->fdUsers;
    }
    int fd = -1;
    int error = 0;
    {
        Unlocked unlocked(lock);
        const auto keepNone = [](size_t, int) { return false; };
        fd = OpenSameFolderAlong(fromFd, way, keepNone, [this](int dirFd, const FolderStep& step) {
            return withRoom([&] { return OpenSameFolderAt(dirFd, step.name.c_str(), step.id); });
        });
        error = errno;
        if (below)
            CloseFolder(fromFd);
    }
    if (!below)
        doneWithFolder(above);
    if (fd < 0) {
        // Up may fail where down does not (a folder reached through a link has
        // another ".."): then down.
        if (below)
            return reopen(node, lock, why, false);
        why = SkipReasonOfError(error);
        return -1;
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

bool ParallelWalk::onPath(const Node* parent, const FolderIdentity& id) const
{
    auto [from, to] = byId_.equal_range(id);
    for (; from != to; ++from) {
        const Node* n = from->second;
        if (n->depth <= parent->depth && ancestorAt(parent, n->depth) == n)
            return true;
    }
    return false;
}

bool ParallelWalk::takeAhead()
{
    if (aheadBudget_.fetch_sub(1) > 0)
        return true;
    aheadBudget_.fetch_add(1);
    return false;
}

void ParallelWalk::giveAhead()
{
    aheadBudget_.fetch_add(1);
}

bool ParallelWalk::waitForRoom(int attempt)
{
    bool othersWork = false;
    {
        // Folders kept for later make room at once; they are opened again when needed.
        std::lock_guard lock(mutex_);
        if (evict(0))
            return true;
        othersWork = running_ > 1;
    }
    // Then a moment, while other workers may close theirs; not again and again
    // while something else holds every descriptor.
    if (stopping() || !othersWork || attempt >= kRoomAttempts || starved_.load(std::memory_order_relaxed)) {
        starved_.store(true, std::memory_order_relaxed);
        return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1 << attempt));
    return true;
}

void ParallelWalk::roomFound()
{
    if (starved_.load(std::memory_order_relaxed))
        starved_.store(false, std::memory_order_relaxed);
}

} // namespace vorlix
