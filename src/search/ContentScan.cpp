#include "search/ContentScan.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/CaseFold.h"
#include "platform/Windows1252.h"
#include "search/VectorScan.h"

namespace vorlix {

using namespace vectorscan;

namespace {

// Windows in which the case-insensitive scan checks for variants of another length.
constexpr int64_t kWindow = 64 * 1024;
// Spellings looked at from one character boundary of the pattern; a pattern with
// more takes the slow path.
constexpr size_t kMaxSpellings = 512;
// From this many bytes of match on, a pattern with spellings of another length is
// found by an anchor near its start: around each such spelling in the text the
// slow path would otherwise look at as many starts as a match is long.
constexpr int64_t kLongSpan = 256;

// A byte rare enough in the files people search to be watched for alone: in
// UTF-8 the lead bytes of letters outside Latin-1 and of combining marks (not
// C3, the German umlauts, nor E2, punctuation and the euro sign); in
// Windows-1252 every byte from 0x80 on, since such files are found mostly in
// their UTF-8 form and scanned in this one rarely.
bool rareAlone(uint8_t b, Charset charset)
{
    if (charset == Charset::Windows1252)
        return b >= 0x80;
    return b >= 0xC4 && b <= 0xF4 && b != 0xE2;
}

// The characters of Windows-1252 by byte, undefined bytes as invalid units.
const std::array<char32_t, 256>& windows1252Table()
{
    static const auto table = [] {
        std::array<char32_t, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[b] = Windows1252ToUnicode(uint8_t(b)).value_or(casefold::kInvalidBase + char32_t(b));
        return t;
    }();
    return table;
}

// The bytes of c in charset; false where the charset has no spelling of it.
bool encode(char32_t c, Charset charset, std::string& out)
{
    if (c >= casefold::kInvalidBase) {
        if (charset != Charset::Utf8)
            return false;
        out += char(c - casefold::kInvalidBase);
        return true;
    }
    if (charset == Charset::Utf8) {
        uint8_t bytes[4];
        out.append(reinterpret_cast<const char*>(bytes), size_t(casefold::EncodeUtf8(c, bytes)));
        return true;
    }
    if (c < 0x80) {
        out += char(c);
        return true;
    }
    const auto& table = windows1252Table();
    for (int b = 0x80; b < 0x100; ++b)
        if (table[b] == c) {
            out += char(b);
            return true;
        }
    return false;
}

// The characters of a pattern typed in UTF-8, composed (NFC) where it is valid.
std::vector<char32_t> patternCharacters(std::string_view pattern)
{
    std::string text(pattern);
    UErrorCode e = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(e);
    if (U_SUCCESS(e)) {
        std::string composed;
        icu::StringByteSink<std::string> sink(&composed);
        bool valid = true;
        for (size_t i = 0; i < text.size() && valid;) {
            const auto u = casefold::DecodeUtf8(reinterpret_cast<const uint8_t*>(text.data()) + i,
                                                reinterpret_cast<const uint8_t*>(text.data()) + text.size());
            valid = u.unit < casefold::kInvalidBase;
            i += u.length;
        }
        if (valid) {
            nfc->normalizeUTF8(0, icu::StringPiece(text.data(), int32_t(text.size())), sink, nullptr, e);
            if (U_SUCCESS(e))
                text = std::move(composed);
        }
    }
    std::vector<char32_t> out;
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const auto u = casefold::DecodeUtf8(p, end);
        out.push_back(u.unit);
        p += u.length;
    }
    return out;
}

// The spellings of a pattern's canonical units in one charset, enumerated from
// each character boundary up to the next boundary a spelling reaches.
class Speller {
public:
    Speller(const std::vector<char32_t>& canonical, const std::vector<size_t>& boundaries, bool fold, Charset charset)
        : units_(canonical)
        , fold_(fold)
        , charset_(charset)
        , isBoundary_(canonical.size() + 1, false)
    {
        for (size_t b : boundaries)
            isBoundary_[b] = true;
    }

    // The code points that spell units [i, j) (at most 4), with their bytes.
    const std::vector<std::pair<char32_t, std::string>>& pieces(size_t i, size_t j)
    {
        Units key;
        key.count = j - i;
        std::copy(units_.begin() + ptrdiff_t(i), units_.begin() + ptrdiff_t(j), key.units.begin());
        const auto [slot, fresh] = pieces_.try_emplace(key);
        if (fresh) {
            for (char32_t c : casefold::CodePointsOf(std::u32string_view(key.units.data(), key.count), fold_)) {
                std::string bytes;
                if (encode(c, charset_, bytes))
                    slot->second.emplace_back(c, std::move(bytes));
            }
        }
        return slot->second;
    }

    // Calls visit(bytes, endUnit) for every spelling from unit boundary `from`
    // that ends on the next boundary it reaches; false when there were too many.
    template <class Visit>
    bool spellings(size_t from, Visit&& visit)
    {
        size_t count = 0;
        std::string bytes;
        return walk(from, bytes, count, visit);
    }

private:
    template <class Visit>
    bool walk(size_t at, std::string& bytes, size_t& count, Visit& visit)
    {
        for (size_t j = at + 1; j <= units_.size() && j <= at + 4; ++j) {
            for (const auto& piece : pieces(at, j)) {
                const size_t keep = bytes.size();
                bytes += piece.second;
                if (isBoundary_[j]) {
                    if (++count > kMaxSpellings)
                        return false;
                    visit(std::string_view(bytes), j);
                } else if (!walk(j, bytes, count, visit)) {
                    return false;
                }
                bytes.resize(keep);
            }
        }
        return true;
    }

    const std::vector<char32_t>& units_;
    bool fold_;
    Charset charset_;
    std::vector<bool> isBoundary_;
    // Kept by the units they spell, not by place: a long pattern repeats the same
    // few letters, and each is looked up once.
    struct Units {
        std::array<char32_t, 4> units{};
        size_t count = 0;
        bool operator==(const Units&) const = default;
    };
    struct UnitsHash {
        size_t operator()(const Units& k) const
        {
            uint64_t h = k.count;
            for (size_t i = 0; i < k.count; ++i)
                h = (h ^ k.units[i]) * 0x9E3779B97F4A7C15ull;
            return size_t(h ^ (h >> 32));
        }
    };
    std::unordered_map<Units, std::vector<std::pair<char32_t, std::string>>, UnitsHash> pieces_;
};

// Characters [from, to) of a pattern.
struct Stretch {
    size_t from = 0, to = 0;
};

// A stretch near the start of a pattern that every match spells in the fixed
// layout, at one distance from the match's start: no spelling of another length
// starts in it (odd) and none from before it runs into it (crossed). Of the first
// few such stretches the first long enough, else the longest; of the first seen
// characters, whose spellings are known.
Stretch anchorStretch(const std::vector<bool>& odd, const std::vector<bool>& crossed,
                      const std::vector<int64_t>& byteAt, size_t seen)
{
    constexpr size_t kLookAt = 64;         // characters from the start
    constexpr int64_t kEnough = 8, kMost = 32; // bytes
    Stretch best;
    auto bytes = [&](const Stretch& s) { return byteAt[s.to] - byteAt[s.from]; };
    for (size_t a = 0; a < std::min(seen, kLookAt); ++a) {
        if (odd[a] || crossed[a])
            continue;
        size_t b = a;
        while (b < seen && !odd[b] && byteAt[b + 1] - byteAt[a] <= kMost)
            ++b;
        if (bytes({a, b}) > bytes(best))
            best = {a, b};
        if (bytes(best) >= kEnough)
            break;
        a = b; // b is odd (or past what is known)
    }
    return best;
}

} // namespace

std::shared_ptr<const ContentScanner> ContentScanner::Shared(std::string_view pattern, bool caseSensitive,
                                                             Charset charset, ScanKernel kernel)
{
    struct Compiled {
        std::string pattern;
        bool caseSensitive;
        Charset charset;
        ScanKernel kernel;
        std::shared_ptr<const ContentScanner> scanner;
    };
    constexpr size_t kKept = 4; // a search's two charsets, and one more search beside it
    static std::mutex mutex;
    static std::deque<Compiled> recent; // the latest first
    // Held while compiling: a second thread asking for the same waits for this compile.
    const std::lock_guard lock(mutex);
    const auto it = std::find_if(recent.begin(), recent.end(), [&](const Compiled& c) {
        return c.pattern == pattern && c.caseSensitive == caseSensitive && c.charset == charset && c.kernel == kernel;
    });
    if (it != recent.end()) {
        std::rotate(recent.begin(), it, it + 1);
        return recent.front().scanner;
    }
    auto scanner = std::make_shared<ContentScanner>(kernel);
    scanner->Compile(pattern, caseSensitive, charset);
    recent.push_front({std::string(pattern), caseSensitive, charset, kernel, scanner});
    if (recent.size() > kKept)
        recent.pop_back();
    return scanner;
}

ScanKernel BestScanKernel() { return __builtin_cpu_supports("avx2") ? ScanKernel::Avx2 : ScanKernel::Sse2; }

ContentScanner::ContentScanner(ScanKernel kernel)
    : avx2_(kernel == ScanKernel::Avx2 && BestScanKernel() == ScanKernel::Avx2)
{
}

bool ContentScanner::AddsToUtf8Form() const
{
    // Some spelling holds a byte that is not ASCII; the others are the same bytes
    // in both charsets.
    return charset_ == Charset::Windows1252 && length_ > 0 && !never_ && !onlyAscii_;
}

void ContentScanner::Compile(std::string_view pattern, bool caseSensitive, Charset charset)
{
    charset_ = charset;
    caseSensitive_ = caseSensitive;
    never_ = slowOnly_ = onlyFixed_ = false;
    onlyAscii_ = true;
    pattern_.clear();
    canonical_.clear();
    oddPairs_.clear();
    oddBytes_.clear();
    firstBytes_.fill(false);
    probe_ = {};
    length_ = reach_ = 0;
    anchored_ = false;
    shortest_ = fewestCodePoints_ = 0;
    anchorSets_.clear();
    anchorFrom_ = anchorTo_ = before_ = after_ = 0;
    if (pattern.empty())
        return;

    const bool fold = !caseSensitive;
    const std::vector<char32_t> chars = patternCharacters(pattern);
    std::vector<size_t> boundaries{0}; // canonical unit where each character starts, and the end
    for (char32_t c : chars) {
        const casefold::Canonical& k = casefold::CanonicalOf(c, fold);
        canonical_.insert(canonical_.end(), k.units, k.units + k.count);
        boundaries.push_back(canonical_.size());
    }
    std::vector<int64_t> charAt(canonical_.size() + 1, -1); // the character that starts at each unit
    for (size_t k = 0; k < boundaries.size(); ++k)
        charAt[boundaries[k]] = int64_t(k);
    Speller speller(canonical_, boundaries, fold, charset);

    // The fixed layout: the shortest single code point that spells each character.
    std::vector<int64_t> byteAt{0}; // byte offset of each character in the layout
    std::vector<int64_t> unitOf;    // the character each layout byte belongs to
    for (size_t k = 0; k < chars.size(); ++k) {
        const auto& pieces = speller.pieces(boundaries[k], boundaries[k + 1]);
        const std::string* best = nullptr;
        for (const auto& [c, bytes] : pieces)
            if (!best || bytes.size() < best->size() || (bytes.size() == best->size() && c == chars[k]))
                best = &bytes;
        if (!best) {
            never_ = true; // e.g. a combining mark alone, which Windows-1252 cannot spell
            return;
        }
        pattern_.insert(pattern_.end(), best->begin(), best->end());
        unitOf.insert(unitOf.end(), best->size(), int64_t(k));
        byteAt.push_back(int64_t(pattern_.size()));
    }
    length_ = int64_t(pattern_.size());

    // Every spelling of a stretch between two character boundaries: of the fixed
    // length, its bytes join the probe's sets; of another, it is watched for.
    std::vector<ByteHull> sets(static_cast<size_t>(length_));
    size_t spellings = 0;
    bool otherSpelling = false;
    std::vector<bool> odd(chars.size() + 1, false);     // a spelling of another length starts at the character
    std::vector<bool> crossed(chars.size() + 1, false); // a spelling from before it ends after its start
    size_t seen = 0;                                    // characters whose spellings were all seen
    for (size_t k = 0; k < chars.size() && !slowOnly_; ++k) {
        const bool complete = speller.spellings(boundaries[k], [&](std::string_view bytes, size_t endUnit) {
            const size_t endChar = size_t(charAt[endUnit]);
            const int64_t fixed = byteAt[endChar] - byteAt[k];
            ++spellings;
            for (size_t c = k + 1; c < endChar; ++c)
                crossed[c] = true;
            for (char b : bytes)
                onlyAscii_ = onlyAscii_ && uint8_t(b) < 0x80;
            if (k == 0)
                firstBytes_[uint8_t(bytes[0])] = true;
            if (int64_t(bytes.size()) == fixed) {
                for (size_t i = 0; i < bytes.size(); ++i)
                    sets[size_t(byteAt[k]) + i].Add(uint8_t(bytes[i]));
                otherSpelling = otherSpelling
                                || std::memcmp(bytes.data(), pattern_.data() + byteAt[k], bytes.size()) != 0;
                return;
            }
            otherSpelling = true;
            odd[k] = true;
            // Any byte of the spelling marks where it lies; one that is rare in
            // text alone is found faster than a pair.
            for (char c : bytes) {
                if (rareAlone(uint8_t(c), charset)) {
                    if (oddBytes_.size() <= kMaxOddPairs
                        && std::find(oddBytes_.begin(), oddBytes_.end(), uint8_t(c)) == oddBytes_.end())
                        oddBytes_.push_back(uint8_t(c));
                    return;
                }
            }
            if (bytes.size() < 2) {
                slowOnly_ = true; // an ASCII byte for a longer stretch: too common to watch for
                return;
            }
            // One more than the scan can watch for already means the slow path.
            const std::pair<uint8_t, uint8_t> pr{uint8_t(bytes[0]), uint8_t(bytes[1])};
            if (oddPairs_.size() <= kMaxOddPairs && std::find(oddPairs_.begin(), oddPairs_.end(), pr) == oddPairs_.end())
                oddPairs_.push_back(pr);
        });
        if (!complete) {
            slowOnly_ = true;
            if (k == 0)
                firstBytes_.fill(true); // not all first bytes were seen
        } else {
            seen = k + 1;
        }
    }
    if (slowOnly_)
        onlyAscii_ = false; // the spellings were not all seen: the other charset's scan stays
    // Bytes that are no UTF-8 in the pattern may also lie inside a character of
    // the text, which the byte compare alone would not see.
    const bool invalidUnits = std::any_of(chars.begin(), chars.end(), [](char32_t c) { return c >= casefold::kInvalidBase; });
    onlyFixed_ = !otherSpelling && !invalidUnits;

    // The longest and the shortest match in bytes, and the fewest code points of
    // one, up to each unit: every character of a match spells at least one unit.
    const size_t units = canonical_.size();
    std::vector<int64_t> longest(units + 1, -1), shortest(units + 1, -1), fewest(units + 1, -1);
    longest[0] = shortest[0] = fewest[0] = 0;
    auto least = [](int64_t& slot, int64_t n) { slot = slot < 0 ? n : std::min(slot, n); };
    for (size_t i = 0; i < units; ++i) {
        if (longest[i] < 0)
            continue;
        for (size_t j = i + 1; j <= units && j <= i + 4; ++j)
            for (const auto& piece : speller.pieces(i, j)) {
                longest[j] = std::max(longest[j], longest[i] + int64_t(piece.second.size()));
                least(shortest[j], shortest[i] + int64_t(piece.second.size()));
                least(fewest[j], fewest[i] + 1);
            }
    }
    shortest_ = std::max<int64_t>(shortest.back(), 0);
    fewestCodePoints_ = std::max<int64_t>(fewest.back(), 0);
    // Deciding a match reads the character after it too.
    reach_ = std::max(longest.back(), length_) + 4;
    if (oddPairs_.size() > kMaxOddPairs || oddBytes_.size() > kMaxOddPairs)
        slowOnly_ = true;
    const Stretch stretch = anchorStretch(odd, crossed, byteAt, seen);
    if ((slowOnly_ || !oddPairs_.empty() || !oddBytes_.empty()) && reach_ - 3 > kLongSpan
        && byteAt[stretch.to] - byteAt[stretch.from] >= 2) {
        // The bytes before the anchor in any match: from the shortest to the
        // longest spelling of the characters before it.
        const size_t before = boundaries[stretch.from];
        anchor(byteAt[stretch.from], byteAt[stretch.to], shortest[before], longest[before], sets, unitOf);
    } else {
        probe_ = ChooseProbe(sets, unitOf);
    }
}

void ContentScanner::anchor(int64_t from, int64_t to, int64_t shortestBefore, int64_t longestBefore,
                            const std::vector<ByteHull>& sets, const std::vector<int64_t>& unitOf)
{
    anchorFrom_ = from;
    anchorTo_ = to;
    before_ = longestBefore - from;
    after_ = from - shortestBefore;
    anchorSets_.assign(sets.begin() + from, sets.begin() + to);
    probe_ = ChooseProbe(anchorSets_, std::vector<int64_t>(unitOf.begin() + from, unitOf.begin() + to));
    probe_.pos1 += from;
    probe_.pos2 += from;
    anchored_ = true;
}

casefold::Decoded ContentScanner::decode(const uint8_t* p, const uint8_t* end) const
{
    if (charset_ == Charset::Windows1252)
        return {windows1252Table()[*p], 1};
    return casefold::DecodeUtf8(p, end);
}

bool ContentScanner::endsWholeCharacter(const uint8_t* d, int64_t p, int64_t end) const
{
    if (p >= end || d[p] < 0x80)
        return true;
    return casefold::CanonicalOf(decode(d + p, d + end).unit, !caseSensitive_).combining == 0;
}

int64_t ContentScanner::matchAt(const uint8_t* d, int64_t s, int64_t end) const
{
    const bool fold = !caseSensitive_;
    const char32_t* want = canonical_.data();
    const char32_t* const wantEnd = want + canonical_.size();
    int64_t p = s;
    while (want < wantEnd) {
        if (p >= end)
            return -1;
        const uint8_t b = d[p];
        if (b < 0x80) {
            const char32_t c = fold && b >= 'A' && b <= 'Z' ? b + 32 : b;
            if (c != *want)
                return -1;
            ++want;
            ++p;
            continue;
        }
        const casefold::Decoded u = decode(d + p, d + end);
        const casefold::Canonical& k = casefold::CanonicalOf(u.unit, fold);
        if (k.count > size_t(wantEnd - want) || !std::equal(k.units, k.units + k.count, want))
            return -1;
        want += k.count;
        p += u.length;
    }
    return endsWholeCharacter(d, p, end) ? p - s : -1;
}

ScanHit ContentScanner::verify(const uint8_t* d, int64_t s, int64_t end) const
{
    if (onlyFixed_) {
        if (std::memcmp(d + s, pattern_.data(), size_t(length_)) != 0 || !endsWholeCharacter(d, s + length_, end))
            return {};
        return {s, length_};
    }
    const int64_t n = matchAt(d, s, end);
    return n >= 0 ? ScanHit{s, n} : ScanHit{};
}

ScanHit ContentScanner::fastFind(const uint8_t* d, int64_t from, int64_t to, int64_t end) const
{
    to = std::min(to, end - length_ + 1);
    if (from >= to)
        return {};
    auto check = [&](int64_t s) { return verify(d, s, end); };
    return avx2_ ? scanAvx2(d, from, to, probe_, check) : scanSse2(d, from, to, probe_, check);
}

ScanHit ContentScanner::slowFind(const uint8_t* d, int64_t from, int64_t to, int64_t end) const
{
    for (int64_t s = from; s < to; ++s) {
        if (!firstBytes_[d[s]])
            continue;
        const ScanHit h = verify(d, s, end);
        if (h.start >= 0)
            return h;
    }
    return {};
}

bool ContentScanner::anchorAt(const uint8_t* d, int64_t v) const
{
    for (int64_t i = anchorFrom_; i < anchorTo_; ++i) {
        const ByteHull& h = anchorSets_[size_t(i - anchorFrom_)];
        if (!InProbeSet(d[v + i], h.mask, h.value))
            return false;
    }
    return true;
}

ScanHit ContentScanner::anchoredFind(const uint8_t* d, int64_t from, int64_t to, int64_t end) const
{
    // v is where a match would start with the characters before the anchor in the
    // fixed layout; the real start lies from before_ bytes earlier to after_ later.
    // Each start is looked at once, in order, so the first match found is the first.
    const int64_t vFrom = from - after_;
    const int64_t vTo = std::min(to + before_, end - anchorTo_ + 1);
    if (vFrom >= vTo)
        return {};
    int64_t decided = from; // starts before this cannot match
    auto check = [&](int64_t v) -> ScanHit {
        if (!anchorAt(d, v))
            return {};
        const int64_t last = std::min(to - 1, v + after_);
        for (int64_t s = std::max(decided, v - before_); s <= last; ++s) {
            if (!firstBytes_[d[s]])
                continue;
            const ScanHit h = verify(d, s, end);
            if (h.start >= 0)
                return h;
        }
        decided = std::max(decided, last + 1);
        return {};
    };
    return avx2_ ? scanAvx2(d, vFrom, vTo, probe_, check) : scanSse2(d, vFrom, vTo, probe_, check);
}

int64_t ContentScanner::findOddVariant(const uint8_t* d, int64_t from, int64_t end) const
{
    int64_t found = -1;
    if (!oddPairs_.empty())
        found = avx2_ ? findPairAvx2(d, from, end, oddPairs_) : findPairSse2(d, from, end, oddPairs_);
    int64_t limit = found < 0 ? end : found;
    for (uint8_t b : oddBytes_) {
        if (from >= limit)
            break;
        if (const void* at = std::memchr(d + from, b, size_t(limit - from))) {
            limit = static_cast<const uint8_t*>(at) - d;
            found = limit;
        }
    }
    return found;
}

ScanHit ContentScanner::Find(const uint8_t* d, int64_t from, int64_t to, int64_t end) const
{
    if (length_ == 0 || never_ || from >= to)
        return {};
    if (anchored_)
        return anchoredFind(d, from, to, end);
    if (slowOnly_)
        return slowFind(d, from, to, end);
    if (oddPairs_.empty() && oddBytes_.empty())
        return fastFind(d, from, to, end);
    // A match that uses a variant of another length shifts the byte layout the fast
    // scan relies on. Such variants are rare: look for them ahead of the fast scan,
    // window by window, and take the slow path only for the starts whose match
    // could cover one.
    const int64_t span = reach_ - 3; // longest match
    const int64_t ahead = span - 1;
    auto check = [&](int64_t s) { return verify(d, s, end); };
    int64_t pos = from;
    while (pos < to) {
        // One pass that watches for odd variants while it scans, as long as none
        // shows up...
        const int64_t watchTo = std::min(to, end - ahead - 1);
        if (avx2_ && oddBytes_.empty() && watchTo - pos >= 64 && findOddVariant(d, pos, std::min(end, pos + ahead + 1)) < 0) {
            int64_t next = pos;
            const auto* pairs = oddPairs_.data();
            ScanHit h;
            switch (oddPairs_.size()) {
            case 1: h = scanAvx2Watching<1>(d, pos, watchTo, probe_, pairs, ahead, next, check); break;
            case 2: h = scanAvx2Watching<2>(d, pos, watchTo, probe_, pairs, ahead, next, check); break;
            case 3: h = scanAvx2Watching<3>(d, pos, watchTo, probe_, pairs, ahead, next, check); break;
            default: h = scanAvx2Watching<4>(d, pos, watchTo, probe_, pairs, ahead, next, check); break;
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
