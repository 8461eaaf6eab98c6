/*
 * Finds the first start i in [from, end - 1) at which any listed byte pair occurs, that is,
 * pair.first at i and pair.second at i + 1. Each round compares a block and the same block shifted
 * by one byte against every pair, with AVX2 handling 32 starts and SSE2 handling 16. The starts
 * that do not fill a whole block are then checked one byte at a time. The broadcast arrays hold
 * kMaxOddPairs entries, and the AVX2 form reads pair 0 unconditionally.
 */
#include "search/VectorScan.h"

namespace vorlix::vectorscan {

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
    // The shifted load reads up to s + 32, so it needs s + 33 <= end. Example: with from 0 and end
    // 40, one block covers starts 0 to 31, and the tail checks starts 32 to 38.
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
        // Starting from zero means an empty pair list finds nothing.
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

} // namespace vorlix::vectorscan
