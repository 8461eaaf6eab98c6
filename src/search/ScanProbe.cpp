#include "search/ScanProbe.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace vorlix {

namespace {

// A rough guess at how common each byte is in the files people search (text in
// Latin scripts, source code, some binary data). Only the order matters: the scan
// tests the two pattern positions whose allowed bytes are rarest.
const std::array<uint16_t, 256>& byteWeights()
{
    static const auto weights = [] {
        std::array<uint16_t, 256> w{};
        for (int b = 0; b < 256; ++b) {
            if (b < 0x20)
                w[b] = 3;
            else if (b < 0x7F)
                w[b] = 12; // punctuation
            else if (b < 0xC0)
                w[b] = 6; // continuation bytes
            else
                w[b] = 3; // lead bytes
        }
        const char* lower = "enisratdhulcgmobwfkzpvjyxq"; // most common first
        for (int i = 0; lower[i]; ++i) {
            w[uint8_t(lower[i])] = uint16_t(160 - 5 * i);
            w[uint8_t(lower[i] - 32)] = uint16_t(std::max(4, 24 - i));
        }
        for (int b = '0'; b <= '9'; ++b)
            w[b] = 25;
        w[' '] = 250;
        w['\n'] = 40;
        w['\t'] = 20;
        w[0x00] = 80;
        w[0xFF] = 20;
        w[0xC3] = 30;
        for (uint8_t b : {0xA4, 0xB6, 0xBC, 0x9F, 0x84, 0x96, 0x9C, 0xA9})
            w[b] = 10;
        return w;
    }();
    return weights;
}

uint32_t hullWeight(uint8_t mask, uint8_t value)
{
    uint32_t sum = 0;
    for (int x = 0; x < 256; ++x)
        if (InProbeSet(uint8_t(x), mask, value))
            sum += byteWeights()[x];
    return sum;
}

} // namespace

ScanProbe ChooseProbe(const std::vector<ByteHull>& sets, const std::vector<int64_t>& unit)
{
    const int64_t n = int64_t(sets.size());
    std::vector<uint32_t> weight(static_cast<size_t>(n));
    // A long pattern has few distinct sets: each is weighed once.
    std::unordered_map<uint16_t, uint32_t> weighed;
    for (int64_t k = 0; k < n; ++k) {
        const ByteHull& h = sets[size_t(k)];
        const auto [it, fresh] = weighed.try_emplace(uint16_t(h.mask << 8 | h.value));
        if (fresh)
            it->second = hullWeight(h.mask, h.value);
        weight[size_t(k)] = it->second;
    }
    int64_t best = 0;
    for (int64_t k = 1; k < n; ++k)
        if (weight[k] < weight[best])
            best = k;
    // The bytes of one character say little more than one of them; neighbours in a
    // word are correlated too. Prefer a second position elsewhere.
    auto penalized = [&](int64_t k) {
        if (unit[k] == unit[best])
            return weight[k] * 16;
        return weight[k] * (unit[k] == unit[best] - 1 || unit[k] == unit[best] + 1 ? 2 : 1);
    };
    int64_t second = best;
    for (int64_t k = 0; k < n; ++k)
        if (k != best && (second == best || penalized(k) < penalized(second)))
            second = k;
    ScanProbe p;
    p.pos1 = best;
    p.pos2 = second;
    p.mask1 = sets[size_t(best)].mask;
    p.value1 = sets[size_t(best)].value;
    p.mask2 = sets[size_t(second)].mask;
    p.value2 = sets[size_t(second)].value;
    return p;
}

} // namespace vorlix
