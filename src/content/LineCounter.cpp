/*
 * Counts line breaks in windows fed in order, keeping across calls the byte position, the count,
 * where the current line begins and whether a CR at a window's end still waits for the next unit.
 * UTF-16 goes to a unit loop; other text goes to feed8, which gives all but a tail to an AVX2
 * counter where the processor has one and counts the tail byte by byte.
 */
#include "content/LineCounter.h"

#include <string.h>

#include <cstring>

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vorlix {

namespace {

struct Counted {
    uint64_t breaks = 0;
    size_t done = 0; // bytes counted; the rest is left to the scalar loop
};

#if defined(__x86_64__)
// Adds all 32 byte lanes: the sum of absolute differences against zero totals each group of eight
// bytes into a 64-bit lane, and the four lanes are added.
__attribute__((target("avx2"))) uint64_t sumBytes(__m256i counts)
{
    const __m256i sums = _mm256_sad_epu8(counts, _mm256_setzero_si256());
    return uint64_t(_mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) + _mm256_extract_epi64(sums, 2)
                    + _mm256_extract_epi64(sums, 3));
}

// Thirty-two bytes at a time, each lane counting up to 255 before it is summed:
// LFs, and once a CR shows, CRs less those followed by an LF. The loop stops one
// byte short of the end, which the CR test reads.
__attribute__((target("avx2"))) Counted countAvx2(const uint8_t* p, size_t n, bool& sawCr)
{
    Counted c;
    const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
    size_t i = 0;
    // Because the loop needs 33 bytes, the last byte always falls to the scalar loop, which makes
    // a final CR pending instead of counting it.
    while (i + 33 <= n) {
        __m256i lfs = _mm256_setzero_si256(), crs = lfs, pairs = lfs;
        const size_t begin = i, stop = std::min(n - 32, i + 255 * 32);
        if (!sawCr) {
            __m256i anyCr = _mm256_setzero_si256();
            for (; i < stop; i += 32) {
                const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
                lfs = _mm256_sub_epi8(lfs, _mm256_cmpeq_epi8(x, lf));
                anyCr = _mm256_or_si256(anyCr, _mm256_cmpeq_epi8(x, cr));
            }
            if (_mm256_testz_si256(anyCr, anyCr)) {
                c.breaks += sumBytes(lfs);
                continue;
            }
            sawCr = true; // this stretch again, minding its CRs
            i = begin;
            lfs = _mm256_setzero_si256();
        }
        for (; i < stop; i += 32) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
            const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
            const __m256i isCr = _mm256_cmpeq_epi8(x, cr);
            lfs = _mm256_sub_epi8(lfs, _mm256_cmpeq_epi8(x, lf));
            crs = _mm256_sub_epi8(crs, isCr);
            pairs = _mm256_sub_epi8(pairs, _mm256_and_si256(isCr, _mm256_cmpeq_epi8(next, lf)));
        }
        // A CR LF adds one LF and one CR and is taken off once, so it counts as one break; a CR in
        // a stretch's last lane sees the next stretch's first byte through the shifted load.
        c.breaks += sumBytes(lfs) + sumBytes(crs) - sumBytes(pairs);
    }
    c.done = i;
    return c;
}
#endif

bool haveAvx2()
{
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

} // namespace

void LineCounter::Reset(TextEncoding encoding, int64_t start)
{
    encoding_ = encoding;
    end_ = start;
    breaks_ = 0;
    lineStart_ = start;
    pendingCr_ = false;
}

void LineCounter::Feed(const uint8_t* data, size_t length)
{
    // Needed because feed8 reads p[0] to settle a pending CR.
    if (length == 0)
        return;
    if (IsUtf16(encoding_))
        feed16(data, length);
    else
        feed8(data, length);
}

void LineCounter::feed8(const uint8_t* p, size_t n)
{
    // A CR that ended the previous window is a break of its own unless this window begins with its
    // LF.
    if (pendingCr_ && p[0] != '\n')
        ++breaks_;
    pendingCr_ = false;
    static const bool avx2 = haveAvx2();
    bool sawCr = false;
    Counted c;
#if defined(__x86_64__)
    if (avx2)
        c = countAvx2(p, n, sawCr);
#endif
    for (size_t i = c.done; i < n; ++i) {
        if (p[i] == '\n') {
            ++c.breaks;
        } else if (p[i] == '\r') {
            sawCr = true;
            if (i + 1 == n)
                pendingCr_ = true;
            else if (p[i + 1] != '\n')
                ++c.breaks;
        }
    }
    breaks_ += c.breaks;
    const auto after = [&](const void* at) { return at ? static_cast<const uint8_t*>(at) - p + 1 : 0; };
    // after gives the offset just past a found byte, 0 if none: "ab", LF, "cd" fed at End() 10
    // finds the LF at 2, so the line begins at 13.
    const int64_t lineStart = std::max(after(memrchr(p, '\n', n)), sawCr ? after(memrchr(p, '\r', n)) : 0);
    if (lineStart > 0)
        lineStart_ = end_ + lineStart;
    end_ += int64_t(n);
}

void LineCounter::feed16(const uint8_t* p, size_t n)
{
    const bool bigEndian = encoding_ == TextEncoding::Utf16Be;
    // Eight bytes with no byte 0A or 0D hold no line break and end no CR LF.
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = kOnes * 0x80;
    // Bytes equal to b become zero in x, and only a zero byte can keep its high bit through both
    // the subtraction and ~x.
    const auto hasByte = [](uint64_t w, uint64_t b) {
        const uint64_t x = w ^ (kOnes * b);
        return ((x - kOnes) & ~x & kHigh) != 0;
    };
    for (size_t i = 0; i + 1 < n; i += 2) {
        // Skipping only with no CR pending and at an offset that is a multiple of 8 keeps each
        // skipped word made of whole units; a word holding 0A or 0D inside another character is
        // merely read unit by unit.
        if (!pendingCr_ && (i & 7) == 0) {
            uint64_t w;
            while (i + 8 <= n && (std::memcpy(&w, p + i, 8), !hasByte(w, '\n') && !hasByte(w, '\r')))
                i += 8;
            if (i + 1 >= n)
                break;
        }
        const char16_t u = bigEndian ? char16_t(p[i] << 8 | p[i + 1]) : char16_t(p[i + 1] << 8 | p[i]);
        // Unlike feed8, a CR is counted only once the unit after it is known, here or in a later
        // window.
        if (pendingCr_ && u != '\n')
            ++breaks_;
        pendingCr_ = false;
        if (u == '\n') {
            ++breaks_;
            lineStart_ = end_ + int64_t(i) + 2;
        } else if (u == '\r') {
            pendingCr_ = true;
            lineStart_ = end_ + int64_t(i) + 2;
        }
    }
    end_ += int64_t(n);
}

} // namespace vorlix
