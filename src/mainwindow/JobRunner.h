#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace vorlix {

// What a running job last reported: written on the job's thread, read on the
// window's thread. Counters are atomics; the item under way is copied only when
// it changed.
class JobSnapshot {
public:
    // Set by a cancel; the job looks at it before each step.
    std::atomic<bool> Cancel{false};
    std::atomic<uint64_t> Count{0}; // steps done, or hits found
    std::atomic<uint64_t> Bytes{0};

    void SetItem(const std::string& item);
    // The item, when it changed since the last call.
    std::optional<std::string> TakeItem();
    void Reset();

private:
    std::mutex mutex_;
    std::string item_;
    bool changed_ = false;
};

// One long piece of work of the window: it runs on a thread of its own while the
// window's thread keeps handling events and shows the snapshot at a steady rate;
// the caller waits in Run and applies the outcome on the window's thread.
struct Job {
    std::function<void(JobSnapshot&)> Work;
    // On the window's thread, right away, then 25 times a second and once more at
    // the end: shows the snapshot. Returns whether user input may flow meanwhile; it may once a modal
    // progress window or a disabled main window keeps it from the rest.
    std::function<bool(JobSnapshot&)> Show;
    // A cancel flag of the engine that a cancel sets as well.
    std::atomic<bool>* EngineCancel = nullptr;
};

class JobRunner {
public:
    // Runs the job to its end; an exception of its work is thrown again here. False
    // when the application went down meanwhile: the job was then cancelled.
    bool Run(const Job& job);
    // Asks the running job to stop at its next check.
    void Cancel();
    bool Running() const { return running_; }
    JobSnapshot& Snapshot() { return snapshot_; }

private:
    JobSnapshot snapshot_;
    std::atomic<bool>* engineCancel_ = nullptr;
    bool running_ = false;
};

} // namespace vorlix
