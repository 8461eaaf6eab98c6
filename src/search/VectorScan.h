#pragma once
// The vector loops of the content scan, included by the scanner alone. Each has
// an SSE2 and an AVX2 form; the scanner picks one by its kernel.
#include <immintrin.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "search/ContentScan.h"
#include "search/ScanProbe.h"

namespace vorlix::vectorscan {

// At most this many byte pairs of odd-length case variants are watched for.
inline constexpr size_t kMaxOddPairs = 4;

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
ScanHit scanTail(const uint8_t* d, int64_t s, int64_t to, const ScanProbe& p, Verify& verify)
{
    for (; s < to; ++s) {
        if (InProbeSet(d[s + p.pos1], p.mask1, p.value1) && InProbeSet(d[s + p.pos2], p.mask2, p.value2)) {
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

    __attribute__((target("avx2"))) Avx2Probe(const uint8_t* d, const ScanProbe& p)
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
__attribute__((target("avx2"))) ScanHit scanAvx2(const uint8_t* d, int64_t from, int64_t to, const ScanProbe& p,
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
__attribute__((target("avx2"))) ScanHit scanAvx2Watching(const uint8_t* d, int64_t from, int64_t to, const ScanProbe& p,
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
ScanHit scanSse2(const uint8_t* d, int64_t from, int64_t to, const ScanProbe& p, Verify&& verify)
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
int64_t findPairAvx2(const uint8_t* d, int64_t from, int64_t end, const std::vector<std::pair<uint8_t, uint8_t>>& pairs);
int64_t findPairSse2(const uint8_t* d, int64_t from, int64_t end, const std::vector<std::pair<uint8_t, uint8_t>>& pairs);

} // namespace vorlix::vectorscan
