#include "search/ContentScan.h"

#include <algorithm>
#include <bitset>
#include <cstring>

#include "platform/CaseFold.h"
#include "platform/Windows1252.h"
#include "search/VectorScan.h"

namespace vorlix {

using namespace vectorscan;

namespace {

// Windows in which the case-insensitive scan checks for variants of another length.
constexpr int64_t kWindow = 64 * 1024;

} // namespace

ScanKernel BestScanKernel() { return __builtin_cpu_supports("avx2") ? ScanKernel::Avx2 : ScanKernel::Sse2; }

ContentScanner::ContentScanner(ScanKernel kernel)
    : avx2_(kernel == ScanKernel::Avx2 && BestScanKernel() == ScanKernel::Avx2)
{
}

namespace {

// Interim: the pattern's characters as Windows-1252 bytes, compared exactly.
std::string windows1252Bytes(std::string_view pattern)
{
    std::string out;
    const auto* p = reinterpret_cast<const uint8_t*>(pattern.data());
    const auto* end = p + pattern.size();
    while (p < end) {
        const casefold::Decoded u = casefold::DecodeUtf8(p, end);
        p += u.length;
        if (u.unit < 0x80) {
            out += char(u.unit);
            continue;
        }
        for (int b = 0x80; b < 0x100; ++b)
            if (Windows1252ToUnicode(uint8_t(b)) == u.unit) {
                out += char(b);
                break;
            }
    }
    return out;
}

} // namespace

bool ContentScanner::NeedsWindows1252Form(std::string_view pattern, bool)
{
    for (char c : pattern)
        if (uint8_t(c) >= 0x80)
            return true;
    return false;
}

void ContentScanner::Compile(std::string_view pattern, bool caseSensitive, Charset charset)
{
    std::string encoded;
    if (charset == Charset::Windows1252) {
        encoded = windows1252Bytes(pattern);
        pattern = encoded;
        caseSensitive = true;
    }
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
        probe_ = ChooseProbe(sets, unit);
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
    probe_ = ChooseProbe(sets, unit);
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
        return avx2_ ? scanAvx2(d, from, to, probe_, verify) : scanSse2(d, from, to, probe_, verify);
    }
    auto verify = [&](int64_t s) { return verifyFolded(d, s, end); };
    return avx2_ ? scanAvx2(d, from, to, probe_, verify) : scanSse2(d, from, to, probe_, verify);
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
    return avx2_ ? findPairAvx2(d, from, end, oddPairs_) : findPairSse2(d, from, end, oddPairs_);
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
        if (avx2_ && watchTo - pos >= 64 && findOddVariant(d, pos, std::min(end, pos + ahead + 1)) < 0) {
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
