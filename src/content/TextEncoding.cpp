#include "content/TextEncoding.h"

#include <cstring>

namespace vorlix {

namespace {

// Shorter blocks say too little to tell UTF-16 from bytes that happen to alternate.
constexpr size_t kMinUnits = 4;

char16_t unitAt(const uint8_t* p, size_t i, bool bigEndian)
{
    const uint8_t a = p[2 * i], b = p[2 * i + 1];
    return bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
}

bool latinText(char16_t u)
{
    return u == '\t' || u == '\n' || u == '\r' || (u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u < 0x100);
}

// UTF-16 without a mark: every unit of the block is a character that text holds
// (no NUL, no other control character but tab, LF and CR, no noncharacter
// U+FFFE/U+FFFF, surrogates only in pairs), and at least nine in ten are Latin-1
// letters, digits, punctuation or white space, whose other byte is 0. Binary
// data fails the first test (NUL units), 8-bit text with NUL bytes between its
// words the second (its units pair two letters). UTF-16 text of other scripts
// without a mark is left to its 8-bit reading: for it no rule is reliable.
bool looksLikeUtf16(const uint8_t* p, size_t length, bool bigEndian)
{
    const size_t units = length / 2;
    if (units < kMinUnits)
        return false;
    const size_t othersAllowed = units / 10;
    size_t others = 0;
    for (size_t i = 0; i < units; ++i) {
        const char16_t u = unitAt(p, i, bigEndian);
        if (latinText(u))
            continue;
        if (++others > othersAllowed)
            return false;
        if (u < 0x100 || u >= 0xFFFE) {
            return false;
        } else if (u >= 0xD800 && u < 0xDC00) {
            if (i + 1 == units)
                break; // its partner lies past the block
            const char16_t next = unitAt(p, ++i, bigEndian);
            if (next < 0xDC00 || next >= 0xE000)
                return false;
        } else if (u >= 0xDC00 && u < 0xE000) {
            return false;
        }
    }
    return true;
}

} // namespace

DetectedEncoding DetectEncoding(const uint8_t* p, size_t length)
{
    if (length >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return {TextEncoding::Utf8, 3};
    if (length >= 2 && p[0] == 0xFE && p[1] == 0xFF)
        return {TextEncoding::Utf16Be, 2};
    // FF FE 00 00 begins UTF-32, which is not read: its bytes stay 8-bit.
    if (length >= 2 && p[0] == 0xFF && p[1] == 0xFE && !(length >= 4 && p[2] == 0 && p[3] == 0))
        return {TextEncoding::Utf16Le, 2};
    // Latin text in UTF-16 has a zero byte in most units; most 8-bit text has none.
    if (std::memchr(p, 0, length) == nullptr)
        return {};
    if (looksLikeUtf16(p, length, false))
        return {TextEncoding::Utf16Le, 0};
    if (looksLikeUtf16(p, length, true))
        return {TextEncoding::Utf16Be, 0};
    return {};
}

} // namespace vorlix
