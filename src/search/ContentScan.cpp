#include "search/ContentScan.h"

#include <immintrin.h>

#include <algorithm>
#include <bitset>
#include <cstring>

#include "platform/CaseFold.h"

namespace vorlix {

bool contentscan::useAvx2 = __builtin_cpu_supports("avx2");

namespace {

using Probe = ContentScanner::Probe;

// Windows in which the case-insensitive scan checks for variants of another length.
constexpr int64_t kWindow = 64 * 1024;
constexpr size_t kMaxOddPairs = 4;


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

bool inSet(uint8_t x, uint8_t mask, uint8_t value) { return uint8_t(x | mask) == value; }

// Smallest {x : (x | mask) == value} holding every member of the set.
std::pair<uint8_t, uint8_t> cubeHull(const std::bitset<256>& set)
{
    int first = -1;
    uint8_t mask = 0;
    for (int x = 0; x < 256; ++x) {
        if (!set[x])
            continue;
        if (first < 0)
            first = x;
        mask |= uint8_t(x ^ first);
    }
    return {mask, uint8_t(first | mask)};
}

uint32_t hullWeight(uint8_t mask, uint8_t value)
{
    uint32_t sum = 0;
    for (int x = 0; x < 256; ++x)
        if (inSet(uint8_t(x), mask, value))
            sum += byteWeights()[x];
    return sum;
}

// Picks the two rarest positions. sets[k] are the byte values allowed at k, unit[k]
// numbers the character that byte k belongs to.
Probe chooseProbe(const std::vector<std::bitset<256>>& sets, const std::vector<int64_t>& unit)
{
    const int64_t n = int64_t(sets.size());
    std::vector<std::pair<uint8_t, uint8_t>> hulls(n);
    std::vector<uint32_t> weight(n);
    for (int64_t k = 0; k < n; ++k) {
        hulls[k] = cubeHull(sets[k]);
        weight[k] = hullWeight(hulls[k].first, hulls[k].second);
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
    Probe p;
    p.pos1 = best;
    p.pos2 = second;
    p.mask1 = hulls[best].first;
    p.value1 = hulls[best].second;
    p.mask2 = hulls[second].first;
    p.value2 = hulls[second].second;
    return p;
}

// Hands the starts of a candidate mask to verify in order; the first hit wins.
template <class Verify>
__attribute__((always_inline)) inline ScanHit verifyCandidates(uint64_t mask, int64_t base, Verify& verify)
{
    for (; mask; mask &= mask - 1) {
        const ScanHit h = verify(base + __builtin_ctzll(mask));
        if (h.start >= 0)
            return h;
    }
    return {};
}

// The starts [s, to) that a vector loop left over, one at a time.
template <class Verify>
ScanHit scanTail(const uint8_t* d, int64_t s, int64_t to, const Probe& p, Verify& verify)
{
    for (; s < to; ++s) {
        if (inSet(d[s + p.pos1], p.mask1, p.value1) && inSet(d[s + p.pos2], p.mask2, p.value2)) {
            const ScanHit h = verify(s);
            if (h.start >= 0)
                return h;
        }
    }
    return {};
}

__attribute__((target("avx2"), always_inline)) inline __m256i load(const uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Probe-byte tests of the 64 starts from s, one bit per start.
struct Avx2Probe {
    const uint8_t* a;
    const uint8_t* b;
    __m256i m1, v1, m2, v2;

    __attribute__((target("avx2"))) Avx2Probe(const uint8_t* d, const Probe& p)
        : a(d + p.pos1)
        , b(d + p.pos2)
        , m1(_mm256_set1_epi8(char(p.mask1)))
        , v1(_mm256_set1_epi8(char(p.value1)))
        , m2(_mm256_set1_epi8(char(p.mask2)))
        , v2(_mm256_set1_epi8(char(p.value2)))
    {
    }
    __attribute__((target("avx2"), always_inline)) __m256i block(int64_t s) const
    {
        return _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(load(a + s), m1), v1),
                                _mm256_cmpeq_epi8(_mm256_or_si256(load(b + s), m2), v2));
    }
    __attribute__((target("avx2"), always_inline)) uint64_t candidates64(int64_t s) const
    {
        const __m256i e0 = block(s);
        const __m256i e1 = block(s + 32);
        const __m256i any = _mm256_or_si256(e0, e1);
        if (_mm256_testz_si256(any, any))
            return 0;
        return uint32_t(_mm256_movemask_epi8(e0)) | (uint64_t(uint32_t(_mm256_movemask_epi8(e1))) << 32);
    }
};

// Candidate scan: every start s in [from, to) whose bytes at the two probe
// positions are allowed goes to verify, in order; the first hit ends the scan.
// The caller guarantees that s + max(pos1, pos2) < end for every s < to.
template <class Verify>
__attribute__((target("avx2"))) ScanHit scanAvx2(const uint8_t* d, int64_t from, int64_t to, const Probe& p,
                                                 Verify&& verify)
{
    const Avx2Probe probe(d, p);
    int64_t s = from;
    for (; s + 64 <= to; s += 64) {
        if (const uint64_t mask = probe.candidates64(s)) {
            const ScanHit h = verifyCandidates(mask, s, verify);
            if (h.start >= 0)
                return h;
        }
    }
    return scanTail(d, s, to, p, verify);
}

// scanAvx2 over whole blocks of 64 starts that also watches for the N byte pairs
// `ahead` bytes further on: it stops before a block whose starts one of them could
// concern, and sets next to the first start it has not decided. The caller checked
// the pair positions [from, from + ahead) and guarantees s + ahead + 64 < end for
// every block [s, s + 64) below to.
template <int N, class Verify>
__attribute__((target("avx2"))) ScanHit scanAvx2Watching(const uint8_t* d, int64_t from, int64_t to, const Probe& p,
                                                         const std::pair<uint8_t, uint8_t>* pairs, int64_t ahead,
                                                         int64_t& next, Verify&& verify)
{
    const Avx2Probe probe(d, p);
    const uint8_t* w = d + ahead;
    __m256i first[N], second[N];
    for (int i = 0; i < N; ++i) {
        first[i] = _mm256_set1_epi8(char(pairs[i].first));
        second[i] = _mm256_set1_epi8(char(pairs[i].second));
    }
    int64_t s = from;
    for (; s + 64 <= to; s += 64) {
        const __m256i x0 = load(w + s), y0 = load(w + s + 1);
        const __m256i x1 = load(w + s + 32), y1 = load(w + s + 33);
        __m256i odd = _mm256_setzero_si256();
        for (int i = 0; i < N; ++i) {
            odd = _mm256_or_si256(odd, _mm256_and_si256(_mm256_cmpeq_epi8(x0, first[i]), _mm256_cmpeq_epi8(y0, second[i])));
            odd = _mm256_or_si256(odd, _mm256_and_si256(_mm256_cmpeq_epi8(x1, first[i]), _mm256_cmpeq_epi8(y1, second[i])));
        }
        if (!_mm256_testz_si256(odd, odd))
            break;
        if (const uint64_t mask = probe.candidates64(s)) {
            const ScanHit h = verifyCandidates(mask, s, verify);
            if (h.start >= 0)
                return h;
        }
    }
    next = s;
    return {};
}

template <class Verify>
ScanHit scanSse2(const uint8_t* d, int64_t from, int64_t to, const Probe& p, Verify&& verify)
{
    const uint8_t* a = d + p.pos1;
    const uint8_t* b = d + p.pos2;
    const __m128i m1 = _mm_set1_epi8(char(p.mask1)), v1 = _mm_set1_epi8(char(p.value1));
    const __m128i m2 = _mm_set1_epi8(char(p.mask2)), v2 = _mm_set1_epi8(char(p.value2));
    auto block = [&](int64_t s) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + s));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + s));
        return _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(x, m1), v1), _mm_cmpeq_epi8(_mm_or_si128(y, m2), v2));
    };
    int64_t s = from;
    for (; s + 32 <= to; s += 32) {
        const uint32_t mask0 = uint32_t(_mm_movemask_epi8(block(s)));
        const uint32_t mask1 = uint32_t(_mm_movemask_epi8(block(s + 16)));
        if (const uint32_t mask = mask0 | (mask1 << 16)) {
            const ScanHit h = verifyCandidates(mask, s, verify);
            if (h.start >= 0)
                return h;
        }
    }
    return scanTail(d, s, to, p, verify);
}

// First position i with from <= i, i + 1 < end where one of the byte pairs occurs, or -1.
__attribute__((target("avx2"))) int64_t findPairAvx2(const uint8_t* d, int64_t from, int64_t end,
                                                 const std::vector<std::pair<uint8_t, uint8_t>>& pairs)
{
    __m256i first[kMaxOddPairs], second[kMaxOddPairs];
    const size_t n = pairs.size();
    for (size_t i = 0; i < n; ++i) {
        first[i] = _mm256_set1_epi8(char(pairs[i].first));
        second[i] = _mm256_set1_epi8(char(pairs[i].second));
    }
    int64_t s = from;
    for (; s + 33 <= end; s += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + s));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + s + 1));
        __m256i acc = _mm256_and_si256(_mm256_cmpeq_epi8(x, first[0]), _mm256_cmpeq_epi8(y, second[0]));
        for (size_t i = 1; i < n; ++i)
            acc = _mm256_or_si256(acc, _mm256_and_si256(_mm256_cmpeq_epi8(x, first[i]), _mm256_cmpeq_epi8(y, second[i])));
        if (!_mm256_testz_si256(acc, acc))
            return s + __builtin_ctz(uint32_t(_mm256_movemask_epi8(acc)));
    }
    for (; s + 1 < end; ++s)
        for (const auto& pr : pairs)
            if (d[s] == pr.first && d[s + 1] == pr.second)
                return s;
    return -1;
}

int64_t findPairSse2(const uint8_t* d, int64_t from, int64_t end, const std::vector<std::pair<uint8_t, uint8_t>>& pairs)
{
    __m128i first[kMaxOddPairs], second[kMaxOddPairs];
    const size_t n = pairs.size();
    for (size_t i = 0; i < n; ++i) {
        first[i] = _mm_set1_epi8(char(pairs[i].first));
        second[i] = _mm_set1_epi8(char(pairs[i].second));
    }
    int64_t s = from;
    for (; s + 17 <= end; s += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + s));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + s + 1));
        __m128i acc = _mm_setzero_si128();
        for (size_t i = 0; i < n; ++i)
            acc = _mm_or_si128(acc, _mm_and_si128(_mm_cmpeq_epi8(x, first[i]), _mm_cmpeq_epi8(y, second[i])));
        if (const int bits = _mm_movemask_epi8(acc))
            return s + __builtin_ctz(uint32_t(bits));
    }
    for (; s + 1 < end; ++s)
        for (const auto& pr : pairs)
            if (d[s] == pr.first && d[s + 1] == pr.second)
                return s;
    return -1;
}

} // namespace

void ContentScanner::Compile(std::string_view pattern, bool caseSensitive)
{
    pattern_.assign(pattern.begin(), pattern.end());
    length_ = int64_t(pattern_.size());
    caseSensitive_ = caseSensitive;
    folded_.clear();
    oddPairs_.clear();
    slowOnly_ = false;
    firstBytes_.fill(false);
    reach_ = length_;
    probe_ = {};
    if (length_ == 0)
        return;
    if (caseSensitive) {
        std::vector<std::bitset<256>> sets(length_);
        std::vector<int64_t> unit(length_);
        for (int64_t k = 0, u = 0; k < length_; ++k) {
            sets[k].set(pattern_[k]);
            u += (pattern_[k] & 0xC0) != 0x80;
            unit[k] = u;
        }
        probe_ = chooseProbe(sets, unit);
        return;
    }
    compileFolding();
}

void ContentScanner::compileFolding()
{
    std::vector<std::bitset<256>> sets(length_);
    std::vector<int64_t> unit(length_);
    std::vector<char32_t> variants;
    const uint8_t* p = pattern_.data();
    const uint8_t* end = p + length_;
    reach_ = 0;
    for (int64_t off = 0; off < length_;) {
        const casefold::Decoded u = casefold::DecodeUtf8(p + off, end);
        folded_.push_back(casefold::Fold(u.unit));
        casefold::Variants(u.unit, variants);
        uint32_t longest = u.length;
        for (char32_t v : variants) {
            uint8_t bytes[4] = {uint8_t(v - casefold::kInvalidBase)};
            const uint32_t n = v >= casefold::kInvalidBase ? 1 : uint32_t(casefold::EncodeUtf8(v, bytes));
            longest = std::max(longest, n);
            if (off == 0)
                firstBytes_[bytes[0]] = true;
            if (n == u.length) {
                for (uint32_t i = 0; i < n; ++i)
                    sets[off + i].set(bytes[i]);
            } else if (n == 1) {
                slowOnly_ = true; // an ASCII variant of a longer character: too common to watch for
            } else {
                const std::pair<uint8_t, uint8_t> pr{bytes[0], bytes[1]};
                if (std::find(oddPairs_.begin(), oddPairs_.end(), pr) == oddPairs_.end())
                    oddPairs_.push_back(pr);
            }
        }
        reach_ += longest;
        for (uint32_t i = 0; i < u.length; ++i)
            unit[off + i] = int64_t(folded_.size());
        off += u.length;
    }
    // Deciding a match may need the lookahead of decoding the unit after the last
    // matched byte.
    reach_ += 3;
    if (oddPairs_.size() > kMaxOddPairs)
        slowOnly_ = true;
    probe_ = chooseProbe(sets, unit);
}

int64_t ContentScanner::matchAt(const uint8_t* d, int64_t s, int64_t end) const
{
    int64_t p = s;
    for (const char32_t want : folded_) {
        if (p >= end)
            return -1;
        const uint8_t b = d[p];
        if (b < 0x80) {
            if (casefold::Fold(b) != want)
                return -1;
            ++p;
            continue;
        }
        const casefold::Decoded u = casefold::DecodeUtf8(d + p, d + end);
        if (casefold::Fold(u.unit) != want)
            return -1;
        p += u.length;
    }
    return p - s;
}

ScanHit ContentScanner::verifyFolded(const uint8_t* d, int64_t s, int64_t end) const
{
    const int64_t n = matchAt(d, s, end);
    return n >= 0 ? ScanHit{s, n} : ScanHit{};
}

ScanHit ContentScanner::fastFind(const uint8_t* d, int64_t from, int64_t to, int64_t end) const
{
    to = std::min(to, end - length_ + 1);
    if (from >= to)
        return {};
    if (caseSensitive_) {
        auto verify = [&](int64_t s) -> ScanHit {
            if (std::memcmp(d + s, pattern_.data(), size_t(length_)) == 0)
                return {s, length_};
            return {};
        };
        return contentscan::useAvx2 ? scanAvx2(d, from, to, probe_, verify) : scanSse2(d, from, to, probe_, verify);
    }
    auto verify = [&](int64_t s) { return verifyFolded(d, s, end); };
    return contentscan::useAvx2 ? scanAvx2(d, from, to, probe_, verify) : scanSse2(d, from, to, probe_, verify);
}

ScanHit ContentScanner::slowFind(const uint8_t* d, int64_t from, int64_t to, int64_t end) const
{
    for (int64_t s = from; s < to; ++s) {
        if (!firstBytes_[d[s]])
            continue;
        const ScanHit h = verifyFolded(d, s, end);
        if (h.start >= 0)
            return h;
    }
    return {};
}

int64_t ContentScanner::findOddVariant(const uint8_t* d, int64_t from, int64_t end) const
{
    return contentscan::useAvx2 ? findPairAvx2(d, from, end, oddPairs_) : findPairSse2(d, from, end, oddPairs_);
}

ScanHit ContentScanner::Find(const uint8_t* d, int64_t from, int64_t to, int64_t end) const
{
    if (length_ == 0 || from >= to)
        return {};
    if (slowOnly_)
        return slowFind(d, from, to, end);
    if (oddPairs_.empty())
        return fastFind(d, from, to, end);
    // A match that uses a variant of another length shifts the byte layout the fast
    // scan relies on. Such variants are rare: look for them ahead of the fast scan,
    // window by window, and take the slow path only for the starts whose match
    // could cover one.
    const int64_t span = reach_ - 3; // longest match
    const int64_t ahead = span - 1;
    auto verify = [&](int64_t s) { return verifyFolded(d, s, end); };
    int64_t pos = from;
    while (pos < to) {
        // One pass that watches for odd variants while it scans, as long as none
        // shows up...
        const int64_t watchTo = std::min(to, end - ahead - 1);
        if (contentscan::useAvx2 && watchTo - pos >= 64 && findOddVariant(d, pos, std::min(end, pos + ahead + 1)) < 0) {
            int64_t next = pos;
            const auto* pairs = oddPairs_.data();
            ScanHit h;
            switch (oddPairs_.size()) {
            case 1: h = scanAvx2Watching<1>(d, pos, watchTo, probe_, pairs, ahead, next, verify); break;
            case 2: h = scanAvx2Watching<2>(d, pos, watchTo, probe_, pairs, ahead, next, verify); break;
            case 3: h = scanAvx2Watching<3>(d, pos, watchTo, probe_, pairs, ahead, next, verify); break;
            default: h = scanAvx2Watching<4>(d, pos, watchTo, probe_, pairs, ahead, next, verify); break;
            }
            if (h.start >= 0)
                return h;
            pos = next;
            if (pos >= to)
                break;
        }
        // ...then a window that finds the next one and takes the slow path around it.
        const int64_t wTo = std::min(to, pos + kWindow);
        const int64_t x = findOddVariant(d, pos, std::min(end, wTo - 1 + reach_));
        if (x < 0) {
            const ScanHit h = fastFind(d, pos, wTo, end);
            if (h.start >= 0)
                return h;
            pos = wTo;
            continue;
        }
        // Starts up to x - span end before x: the odd variant cannot be in their match.
        const int64_t safeTo = std::min(wTo, x - span + 1);
        if (pos < safeTo) {
            const ScanHit h = fastFind(d, pos, safeTo, end);
            if (h.start >= 0)
                return h;
        }
        const ScanHit h = slowFind(d, std::max(pos, safeTo), std::min(to, x + 1), end);
        if (h.start >= 0)
            return h;
        pos = x + 1;
    }
    return {};
}

} // namespace vorlix
