#pragma once
#include <cstdint>
#include <vector>

namespace vorlix {

// Two byte positions of a pattern, each with the byte values allowed there as
// {x : (x | mask) == value}; every match in the fixed layout passes both.
struct ScanProbe {
    int64_t pos1 = 0, pos2 = 0;
    uint8_t mask1 = 0, value1 = 0, mask2 = 0, value2 = 0;
};

inline bool InProbeSet(uint8_t x, uint8_t mask, uint8_t value) { return uint8_t(x | mask) == value; }

// The byte values allowed at one position of a pattern, kept as the smallest set
// {x : (x | mask) == value} that holds them all: what the probe can test.
struct ByteHull {
    uint8_t mask = 0, value = 0;
    bool any = false;
    void Add(uint8_t x)
    {
        if (!any)
            value = x;
        any = true;
        mask |= uint8_t(x ^ value); // the bits in which the values differ
        value |= mask;
    }
};

// Picks the two positions whose allowed bytes are rarest in the files people
// search. sets[k] holds the byte values allowed at k, unit[k] numbers the
// character that byte k belongs to.
ScanProbe ChooseProbe(const std::vector<ByteHull>& sets, const std::vector<int64_t>& unit);

} // namespace vorlix
