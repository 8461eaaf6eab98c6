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
#include "search/DocumentSearch.h"
#include "search/EntryRules.h"
#include "search/SkipReport.h"
#include "search/WalkerEvents.h"
#include "search/myFFRecr.h"

namespace vorlix {

// Walks a folder tree with several threads and raises exactly the events of the
// serial walker (TMyFF), by the same rules (EntryRules, ContentTest), in the same
// order and from the thread that calls FindFiles: worker threads open and list folders, test entries and search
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
// files (PlanDescriptors): how many threads take work, how many folders keep their descriptors (the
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

    // The caller's: read and written on the thread that calls FindFiles.
    // Folders and files met by the current FindFiles, the start folder included.
    int32_t FoldersCounted = 0;
    int32_t FilesCounted = 0;
    // Set by event handlers: no further event; the workers stop too.
    bool StopAsked = false;

    // Set before FindFiles; the events are called on the caller's thread.
    // Every entry of a folder that is listed, "." and ".." included; folder ends in "/".
    std::function<void(const std::string& folder, const FindData& entry)> OnFolderEntry;
    // Every file that passed all tests; place: where the text was found, null
    // when no text was searched.
    std::function<void(const FindData& file, const MatchPlace* place)> OnHit;
    // What could not be searched, with its full path (a folder's without the "/").
    std::function<void(const std::string& path, SkipReason reason)> OnSkip;

    // Set before FindFiles and left alone while it runs:
    // A cancel asked for by another thread; every worker reads it at each entry
    // and inside large files, and the walk then ends at the next event.
    const std::atomic<bool>* Cancel = nullptr;
    // Called on a worker thread about every PollBytes of content read there.
    std::function<void()> OnContentPoll;
    int64_t PollBytes = 4 << 20;
    // Whether hits carry the place of their first match (a console search that
    // shows none saves counting the lines).
    bool Places = true;
    // Whether a hit needs its size, date and attributes; without, a file whose
    // tests read none of them costs no stat.
    bool Facts = true;
    // Documents and archives: searched for their text when switched on.
    DocumentOptions Documents;

    static constexpr size_t kAheadBytes = 16 << 20;
    // The most bytes of work that were done ahead of the events at once, in the
    // current or last FindFiles; any thread may ask.
    size_t PeakAheadBytes() const { return peakAhead_.load(std::memory_order_relaxed); }

private:
    struct Node;
    struct Task;
    struct BigFile;
    enum class Work : uint8_t;
    class Worker;
    friend class Worker;

    // Scheduling. The order of tasks reads only what is fixed when a node is made.
    bool before(const Task& a, const Task& b) const;
    static bool precedes(const Node* x, const Node* y);
    static const Node* ancestorAt(const Node* node, uint32_t depth);
    // Under mutex_:
    void push(const Task& task);
    bool pick(Task& task);
    void planDescriptors();
    // Atomics only, with or without the lock:
    bool stopping() const;
    void requestStop();
    // The caller's, without the lock:
    void startThreads();
    // Takes the lock itself:
    void workerLoop(Worker& worker, size_t index);
    // Called and left with the lock held (the work lets it go meanwhile):
    void runTask(Worker& worker, const Task& task, std::unique_lock<std::mutex>& lock);

    // Descriptors of folders, under mutex_; those handed the lock let it go
    // while they open folders.
    int useFolder(Node* node, std::unique_lock<std::mutex>& lock, SkipReason& why);
    void doneWithFolder(Node* node);
    void keep(Node* node, int fd);
    void closeIfDone(Node* node);
    bool evict(size_t most);
    int reopen(Node* node, std::unique_lock<std::mutex>& lock, SkipReason& why, bool upward = true);
    bool onPath(const Node* parent, const FolderIdentity& id) const;
    // Descriptors opened ahead: atomics, without the lock.
    bool takeAhead();
    void giveAhead();
    // Without the lock (waitForRoom takes it itself): an open that found no
    // descriptor free.
    template <class Open>
    int withRoom(Open&& open);
    bool waitForRoom(int attempt);
    void roomFound();

    // Called by workers when a piece of work is finished, under mutex_.
    void listed(Node* node, bool cut, bool listerGoesOn);
    void partDone(Node* node);
    void markComplete(Node* node);

    // The caller's side, without the lock (those that need it take it).
    void walkTree(Node* top, std::string folder);
    bool waitFor(Node* node);
    bool replay(Node* node, const std::string& folder);
    void giveBack(Node* node);
    void retire(std::unique_ptr<Node> node);
    void finishRun();

    // Fixed at construction:
    EntryRules rules_; // shared by the workers, read only
    std::vector<std::unique_ptr<Worker>> workers_; // each used by its own thread only, the first by the caller's
    // The caller's: started with the first walk, joined by the destructor.
    std::vector<std::thread> threads_;

    std::mutex mutex_;
    std::condition_variable work_;  // with mutex_: workers wait for work
    std::condition_variable ready_; // with mutex_: the caller waits for a folder
    // Under mutex_:
    std::vector<Task> listings_;    // heaps, first in the serial order on top
    std::vector<Task> contents_;
    Node* needed_ = nullptr;        // the folder the events wait for
    int running_ = 0;               // tasks being worked on
    int active_ = 1;                // workers that take work: fewer than threads when descriptors are few
    bool quit_ = false;
    std::exception_ptr failure_;    // of a worker: reaches the caller
    int keptLimit_ = 1;             // folders that keep a descriptor at most, besides the start folder
    std::vector<Node*> holders_;    // folders that keep a descriptor, besides the start folder
    // The folders of the tree that were opened, by identity: a link back onto the
    // path is found without walking up the path.
    std::unordered_multimap<FolderIdentity, Node*, FolderIdentityHash> byId_;
    std::unique_ptr<Node> root_;    // set and taken back by the caller under mutex_
    // Atomics, read and written with or without the lock:
    std::atomic<size_t> ahead_{0};  // bytes of records not yet replayed
    std::atomic<size_t> peakAhead_{0}; // the most of ahead_ in this FindFiles, for tests of the bound
    std::atomic<bool> stop_{false};
    std::atomic<int> aheadBudget_{0}; // descriptors of files opened ahead, across threads, still free
    // An open gave up for want of descriptors, and none has succeeded since:
    // the next ones do not wait.
    std::atomic<bool> starved_{false};
    // The caller's:
    std::vector<std::unique_ptr<Node>> retired_; // done, still in byId_
};

} // namespace vorlix
