#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/FolderDescriptors.h"
#include "search/SkipReport.h"
#include "search/WalkerEvents.h"
#include "search/myFFRecr.h"

namespace vorlix {

// Walks a folder tree with several threads and raises exactly the events of the
// serial walker (TMyFF), in the same order and from the thread that calls
// FindFiles: worker threads open and list folders, test entries and search
// contents ahead of it, and the caller sends the events of each folder once it is
// its turn in the serial, depth-first order.
//
// Every piece of work carries its place in that order (a folder's place in the
// tree, and a part number inside the folder), and idle workers always take the
// piece that comes first: the work ahead stays close behind the events, and the
// folder the events wait for is never stuck behind others. Work done ahead is held
// up to kAheadBytes; beyond it workers only do what the events wait for. The
// files of one folder are searched in parts of a few files, and a large file in
// pieces, by whichever workers are free. Folders are opened below their parent's
// descriptor.
//
// The descriptors the walk holds at once follow from the process's limit of open
// files: how many threads take work, how many folders keep their descriptors (the
// others are opened again when needed, as the serial walker does) and how many
// files are opened ahead. An open that still finds no descriptor free waits a
// moment for one; what cannot be opened is reported, never taken as searched.
class ParallelWalk {
public:
    // threads: how many threads work, the caller's included; at least 2 (with
    // one, take TMyFF).
    ParallelWalk(const myFFRecr& criteria, int threads);
    ~ParallelWalk();
    ParallelWalk(const ParallelWalk&) = delete;
    ParallelWalk& operator=(const ParallelWalk&) = delete;

    void FindFiles(const std::string& path);

    // Folders and files met by the current FindFiles, the start folder included.
    int32_t FoldersCounted = 0;
    int32_t FilesCounted = 0;
    // Set by event handlers: no further event; the workers stop too.
    bool StopAsked = false;

    // Every entry of a folder that is listed, "." and ".." included; folder ends in "/".
    std::function<void(const std::string& folder, const FindData& entry)> OnFolderEntry;
    // Every file that passed all tests.
    std::function<void(const FindData& file)> OnHit;
    // What could not be searched, with its full path (a folder's without the "/").
    std::function<void(const std::string& path, SkipReason reason)> OnSkip;

    // A cancel asked for by another thread; every worker reads it at each entry
    // and inside large files, and the walk then ends at the next event.
    const std::atomic<bool>* Cancel = nullptr;
    // Called on a worker thread about every PollBytes of content read there.
    std::function<void()> OnContentPoll;
    int64_t PollBytes = 4 << 20;

    static constexpr size_t kAheadBytes = 16 << 20;
    // The most bytes of work that were done ahead of the events at once, in the
    // current or last FindFiles; any thread may ask.
    size_t PeakAheadBytes() const { return peakAhead_.load(std::memory_order_relaxed); }
    // Most folders that keep their descriptors across all threads, and most files
    // opened ahead; fewer when the limit of open files is low.
    static constexpr int kKeptFolders = 64;
    static constexpr int kMostAhead = 256;

private:
    struct Node;
    struct Task;
    struct BigFile;
    class Worker;
    friend class Worker;

    // Scheduling, under mutex_.
    bool before(const Task& a, const Task& b) const;
    static bool precedes(const Node* x, const Node* y);
    static const Node* ancestorAt(const Node* node, uint32_t depth);
    void push(const Task& task);
    bool pick(Task& task);
    bool stopping() const;
    void requestStop();
    void startThreads();
    void workerLoop(Worker& worker, size_t index);
    void runTask(Worker& worker, const Task& task, std::unique_lock<std::mutex>& lock);

    // Descriptors of folders, under mutex_ unless said otherwise.
    void planDescriptors();
    int useFolder(Node* node, std::unique_lock<std::mutex>& lock, SkipReason& why);
    void doneWithFolder(Node* node);
    void keep(Node* node, int fd);
    void closeIfDone(Node* node);
    bool evict(size_t most);
    int reopen(Node* node, std::unique_lock<std::mutex>& lock, SkipReason& why, bool upward = true);
    bool onPath(const Node* parent, const FolderIdentity& id) const;
    // Descriptors opened ahead, without the lock.
    bool takeAhead();
    void giveAhead();
    // Without the lock: an open that found no descriptor free.
    template <class Open>
    int withRoom(Open&& open);
    bool waitForRoom(int attempt);
    void roomFound();

    // Called by workers when a piece of work is finished, under mutex_.
    void listed(Node* node, bool cut, bool listerGoesOn);
    void partDone(Node* node);
    void markComplete(Node* node);

    // The caller's side.
    void walkTree(Node* top, std::string folder);
    bool waitFor(Node* node);
    bool replay(Node* node, const std::string& folder);
    void giveBack(Node* node);
    void retire(std::unique_ptr<Node> node);
    void finishRun();

    myFFRecr criteria_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<std::thread> threads_;

    std::mutex mutex_;
    std::condition_variable work_;  // workers wait for work
    std::condition_variable ready_; // the caller waits for a folder
    std::vector<Task> listings_;    // heaps, first in the serial order on top
    std::vector<Task> contents_;
    Node* needed_ = nullptr;        // the folder the events wait for
    std::atomic<size_t> ahead_{0};  // bytes of records not yet replayed
    std::atomic<size_t> peakAhead_{0};
    int running_ = 0;               // tasks being worked on
    int active_ = 1;                // workers that take work: fewer than threads when descriptors are few
    bool quit_ = false;
    std::exception_ptr failure_;    // of a worker: reaches the caller
    std::atomic<bool> stop_{false};
    std::atomic<int> aheadBudget_{kMostAhead}; // descriptors of files opened ahead, across threads
    int keptLimit_ = kKeptFolders;
    // An open gave up for want of descriptors, and none has succeeded since:
    // the next ones do not wait.
    std::atomic<bool> starved_{false};
    std::vector<Node*> holders_;    // folders that keep a descriptor, besides the start folder
    // The folders of the tree that were opened, by identity: a link back onto the
    // path is found without walking up the path.
    std::unordered_multimap<FolderIdentity, Node*, FolderIdentityHash> byId_;
    std::unique_ptr<Node> root_;
    std::vector<std::unique_ptr<Node>> retired_; // the caller's: done, still in byId_
};

} // namespace vorlix
