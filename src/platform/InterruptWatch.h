#pragma once
#include <atomic>
#include <functional>
#include <signal.h>
#include <thread>

namespace vorlix {

// Turns the first SIGINT or SIGTERM into a request to stop, so that a program can
// end its output on a whole line instead of dying in the middle of one. While the
// watch lives, the signals are held back in the thread that made it and in every
// thread started after it; the first one calls onInterrupt on the watch's own
// thread, and a second one ends the process as usual. A signal that was ignored
// when the watch began stays ignored.
class InterruptWatch {
public:
    explicit InterruptWatch(std::function<void()> onInterrupt);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // The signal that asked to stop; 0 while none came.
    int Signal() const { return signal_.load(); }

    // Ends the process as the signal would have ended it, so that the shell learns
    // of the interruption; for after the output is complete.
    [[noreturn]] static void EndBySignal(int signal);

private:
    void watch();
    // Closes the descriptors and lets the signals through as before the watch.
    void release();

    std::function<void()> onInterrupt_;
    sigset_t signals_{};
    sigset_t before_{};
    int signalFd_ = -1;
    int stopFd_ = -1;
    std::atomic<int> signal_{0};
    std::thread watcher_;
};

} // namespace vorlix
