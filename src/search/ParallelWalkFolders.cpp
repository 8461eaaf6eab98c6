#include "search/ParallelWalkWork.h"

namespace vorlix {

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
        parent->fd = OpenSameFolderAt(node->fd, "..", parent->id);
        if (parent->fd >= 0)
            holders_.push_back(parent);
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
        const int next = OpenSameFolderAt(fd, below ? ".." : step.name.c_str(), step.id);
        if (fd != fromFd)
            CloseFolder(fd);
        fd = next;
        if (fd < 0)
            break;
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

} // namespace vorlix
