#include "content/DescribeMatch.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "content/LineCounter.h"
#include "content/Utf16Decoder.h"
#include "platform/FileKind.h"
#include "platform/Windows1252.h"

namespace vorlix {

namespace {

constexpr size_t kBlock = 64 * 1024;
// Bytes of the file read on either side of the match for its text: enough for
// kTextMax bytes of UTF-8 in any encoding.
constexpr int64_t kAround = 2 * int64_t(MatchPlace::kTextMax);

// The file's bytes: from what the caller holds of its start where that reaches,
// else read again.
class Reader {
public:
    Reader(int fd, const KnownBytes& known)
        : fd_(fd), known_(known)
    {
    }
    // Up to n bytes from at on; fewer at the end of the file or on a read error.
    std::pair<const uint8_t*, size_t> Read(int64_t at, int64_t n)
    {
        if (known_.data && at >= known_.base && at + n <= known_.base + known_.length)
            return {known_.data + (at - known_.base), size_t(n)};
        n = std::min<int64_t>(n, kBlock);
        scratch_.resize(kBlock);
        const ssize_t got = ReadAt(fd_, scratch_.data(), size_t(n), known_.origin + at);
        return {scratch_.data(), got > 0 ? size_t(got) : 0};
    }

private:
    int fd_;
    const KnownBytes& known_;
    std::vector<uint8_t> scratch_;
};

char16_t unitOf(const uint8_t* p, bool bigEndian)
{
    return bigEndian ? char16_t(p[0] << 8 | p[1]) : char16_t(p[1] << 8 | p[0]);
}

// One character of the line as shown.
struct Shown {
    int64_t at;    // its first byte in the file
    uint8_t bytes; // of its UTF-8
    char utf8[4];
    bool lineEnd;  // CR or LF
};

char32_t visible(char32_t c)
{
    if (c == '\t')
        return ' ';
    if (c < 0x20)
        return 0x2400 + c;
    if (c == 0x7F)
        return 0x2421;
    if (c >= 0x80 && c < 0xA0)
        return 0xFFFD;
    return c;
}

// The code point of the UTF-8 sequence at p and its length; U+FFFD and 1 for a
// byte that begins no valid sequence.
char32_t decodeUtf8(const uint8_t* p, const uint8_t* end, size_t& length)
{
    length = 1;
    const uint8_t b = p[0];
    if (b < 0x80)
        return b;
    size_t need = 0;
    char32_t c = 0;
    uint8_t low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        c = b & 0x0F;
        low = b == 0xE0 ? 0xA0 : 0x80;
        high = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        c = b & 0x07;
        low = b == 0xF0 ? 0x90 : 0x80;
        high = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0xFFFD;
    }
    if (end - p <= ptrdiff_t(need))
        return 0xFFFD;
    for (size_t i = 1; i <= need; ++i) {
        const uint8_t n = p[i];
        if (n < low || n > high)
            return 0xFFFD;
        low = 0x80;
        high = 0xBF;
        c = c << 6 | (n & 0x3F);
    }
    length = need + 1;
    return c;
}

// The characters of raw (file bytes from base on), up to the end of the line
// that holds stop.
std::vector<Shown> decodeLine(const uint8_t* raw, size_t n, int64_t base, int64_t stop, TextEncoding encoding)
{
    std::vector<Shown> shown;
    const bool utf16 = IsUtf16(encoding);
    const bool bigEndian = encoding == TextEncoding::Utf16Be;
    size_t i = 0;
    if (encoding == TextEncoding::Utf8)
        while (i < n && i < 3 && (raw[i] & 0xC0) == 0x80)
            ++i; // the rest of a character begun before the bytes read
    while (i < n) {
        char32_t c;
        size_t used = 1;
        if (utf16) {
            if (i + 2 > n)
                break;
            c = unitOf(raw + i, bigEndian);
            used = 2;
            if (c >= 0xD800 && c < 0xDC00 && i + 4 <= n) {
                const char16_t low = unitOf(raw + i + 2, bigEndian);
                if (low >= 0xDC00 && low < 0xE000) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    used = 4;
                }
            }
            if (c >= 0xD800 && c < 0xE000)
                c = 0xFFFD;
        } else if (encoding == TextEncoding::Windows1252) {
            c = Windows1252ToUnicode(raw[i]).value_or(0xFFFD);
        } else {
            c = decodeUtf8(raw + i, raw + n, used);
        }
        const int64_t at = base + int64_t(i);
        const bool lineEnd = c == '\n' || c == '\r';
        if (lineEnd && at >= stop)
            break;
        i += used;
        if (c == 0xFEFF && at == 0)
            continue; // the byte-order mark
        Shown s{at, 0, {}, lineEnd};
        s.bytes = uint8_t(EncodeUtf8(visible(c), s.utf8));
        shown.push_back(s);
    }
    return shown;
}

// Keeps the match whole where it fits, then the text before it up to half of
// what is left, then the text after it; leading blanks of the line are dropped.
void cutAround(const std::vector<Shown>& shown, int64_t offset, int64_t end, MatchPlace& place)
{
    size_t first = 0;
    while (first < shown.size() && shown[first].at < offset)
        ++first;
    size_t last = first;
    size_t budget = MatchPlace::kTextMax;
    while (last < shown.size() && shown[last].at < end && shown[last].bytes <= budget)
        budget -= shown[last++].bytes;
    const size_t matchEnd = last;
    size_t after = 0;
    for (size_t i = matchEnd; i < shown.size() && after + shown[i].bytes <= budget; ++i)
        after += shown[i].bytes;
    size_t beforeBudget = std::max(budget / 2, budget - std::min(after, budget));
    size_t begin = first;
    while (begin > 0 && shown[begin - 1].bytes <= beforeBudget && !shown[begin - 1].lineEnd)
        beforeBudget -= shown[--begin].bytes, budget -= shown[begin].bytes;
    while (begin < first && shown[begin].utf8[0] == ' ')
        budget += shown[begin++].bytes;
    while (last < shown.size() && shown[last].bytes <= budget)
        budget -= shown[last++].bytes;
    for (size_t i = begin; i < last; ++i) {
        if (i == first)
            place.textStart = uint16_t(place.text.size());
        place.text.append(shown[i].utf8, shown[i].bytes);
        if (i + 1 == matchEnd)
            place.textLength = uint16_t(place.text.size() - place.textStart);
    }
    if (first >= last)
        place.textStart = uint16_t(place.text.size());
}

} // namespace

MatchPlace DescribeMatch(int fd, int64_t size, TextEncoding encoding, int64_t offset, int64_t length,
                         const KnownBytes& known)
{
    MatchPlace place;
    if (offset < 0 || offset >= size)
        return place;
    place.offset = offset;
    place.length = int32_t(std::min<int64_t>(length, INT32_MAX));
    Reader reader(fd, known);
    LineCounter lines(encoding);
    if (known.linesBefore && known.linesBefore->End() <= offset)
        lines = *known.linesBefore;
    while (lines.End() < offset) {
        const auto [bytes, got] = reader.Read(lines.End(), offset - lines.End());
        if (got == 0)
            break;
        lines.Feed(bytes, got);
    }
    place.line = uint32_t(std::min<uint64_t>(lines.Breaks() + 1, UINT32_MAX));
    // The line's bytes near the match; the start stays on a unit boundary. The
    // line begins after the last break before the match, maybe before the
    // counted stretch.
    int64_t from = std::max<int64_t>(0, offset - kAround);
    const int64_t matchEnd = offset + length;
    const int64_t to = std::min(size, std::min(matchEnd, offset + kAround) + kAround);
    const auto [bytes, got] = reader.Read(from, to - from);
    const bool utf16 = IsUtf16(encoding);
    const size_t unit = utf16 ? 2 : 1;
    size_t skip = 0;
    for (size_t i = 0; i + unit <= size_t(std::min<int64_t>(int64_t(got), offset - from)); i += unit) {
        const char16_t u = utf16 ? unitOf(bytes + i, encoding == TextEncoding::Utf16Be) : bytes[i];
        if (u == '\n' || u == '\r')
            skip = i + unit;
    }
    from += int64_t(skip);
    const std::vector<Shown> shown = decodeLine(bytes + skip, got - skip, from, matchEnd, encoding);
    cutAround(shown, offset, matchEnd, place);
    return place;
}

} // namespace vorlix
