/*
 * Counts usable processors from the affinity mask, falling back to hardware_concurrency and then
 * to 1.
 */
#include "platform/CoreCount.h"

#include <sched.h>

#include <thread>

namespace vorlix {

int CoreCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return n;
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

int WalkThreads()
{
    const int cores = CoreCount();
    // Two or three cores give 4; one core stays 1.
    return cores > 1 && cores < 4 ? 4 : cores;
}

} // namespace vorlix
