/*
 * Measures the longest stretch between turns of this thread's event loop. A precise 1 ms timer
 * calls turn, which takes the wall time since the previous turn minus the time the thread spent
 * waiting for a CPU and keeps the largest. Stop records one last turn, so the stretch up to the
 * stop counts.
 */
#include "LoopStretch.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vorlix::test {

namespace {

int64_t WallNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The second field of the thread's schedstat: nanoseconds spent runnable but not running.
int64_t QueuedNs()
{
    const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    // Without schedstat the queued time reads as 0, and gaps count as plain wall time.
    if (fd < 0)
        return 0;
    char text[128] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    long long onCpu = 0;
    long long queued = 0;
    if (n <= 0 || std::sscanf(text, "%lld %lld", &onCpu, &queued) != 2)
        return 0;
    return queued;
}

} // namespace

LoopStretch::LoopStretch()
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { turn(); });
    lastWallNs_ = WallNs();
    lastQueuedNs_ = QueuedNs();
    timer_.start();
}

void LoopStretch::Stop()
{
    if (!timer_.isActive())
        return;
    timer_.stop();
    turn();
}

void LoopStretch::turn()
{
    const int64_t wall = WallNs();
    const int64_t queued = QueuedNs();
    // For example, 12 ms of wall time with 4 ms spent queued counts as an 8 ms gap.
    const int64_t gap = (wall - lastWallNs_) - (queued - lastQueuedNs_);
    if (gap > longestNs_)
        longestNs_ = gap;
    lastWallNs_ = wall;
    lastQueuedNs_ = queued;
}

} // namespace vorlix::test
