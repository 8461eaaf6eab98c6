#pragma once
// How long the calling thread's event loop went without a turn: a precise timer
// on the thread notes each turn. Time the thread spent waiting for a processor
// (preempted on a loaded machine) does not count, time blocked in a call does.
#include <cstdint>

#include <QTimer>

namespace vorlix::test {

// The longest a turn may take: a frame at 60 Hz. The sanitizer builds run the
// window's own code several times slower, so there it is four frames; work left
// on the window's thread takes far longer than that either way.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double kLongestTurnMs = 4 * 16.0;
#else
constexpr double kLongestTurnMs = 16.0;
#endif

class LoopStretch {
public:
    // Measures from now on.
    LoopStretch();
    // Ends the measure; the gap up to now counts.
    void Stop();
    // The longest gap in milliseconds.
    double LongestMs() const { return static_cast<double>(longestNs_) / 1e6; }

private:
    void turn();

    QTimer timer_;
    int64_t lastWallNs_ = 0;
    int64_t lastQueuedNs_ = 0;
    int64_t longestNs_ = 0;
};

} // namespace vorlix::test
