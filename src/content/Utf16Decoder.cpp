/*
 * Decodes UTF-16 of either byte order to UTF-8 window by window. walk pairs surrogates, reports
 * each character with its raw offset and returns the bytes it consumed. Decode writes those
 * characters as UTF-8 behind an ASCII fast path, and RawOffsetOf repeats the same walk to map a
 * byte of that output back to raw. Bytes not consumed must be passed again at the front of the
 * next window.
 */
#include "content/Utf16Decoder.h"

#include <algorithm>
#include <cstring>

namespace vorlix {

// Calls each(offset in raw, code point) per character; gives the bytes used.
template <typename Each>
size_t Utf16Decoder::walk(const uint8_t* raw, size_t length, bool atEnd, Each&& each) const
{
    // An odd last byte is left out of the units. With atEnd it still counts as used and is
    // dropped.
    const size_t whole = length & ~size_t(1);
    const auto unit = [&](size_t at) {
        return bigEndian_ ? char32_t(raw[at] << 8 | raw[at + 1]) : char32_t(raw[at + 1] << 8 | raw[at]);
    };
    size_t at = 0;
    while (at < whole) {
        const char32_t u = unit(at);
        if (u < 0xD800 || u >= 0xE000) {
            each(at, u);
            at += 2;
        } else if (u >= 0xDC00) {
            each(at, char32_t(0xFFFD));
            at += 2;
        } else if (at + 2 >= whole) {
            if (!atEnd)
                break; // the partner may come with the next window
            each(at, char32_t(0xFFFD));
            at += 2;
        } else {
            const char32_t low = unit(at + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                each(at, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                at += 4;
            } else {
                each(at, char32_t(0xFFFD));
                at += 2;
            }
        }
    }
    return atEnd && at == whole ? length : at;
}

size_t Utf16Decoder::Decode(const uint8_t* raw, size_t length, bool atEnd, std::string& out) const
{
    const size_t old = out.size();
    // Sized for the worst case, then trimmed at the end. A surrogate pair is two units and four
    // bytes, under the six this allows.
    out.resize(old + length / 2 * 3 + 4); // 3 bytes at most per unit
    char* write = out.data() + old;
    const auto emit = [&](size_t, char32_t c) {
        if (c < 0x80)
            *write++ = char(c);
        else
            write += EncodeUtf8(c, write);
    };
    // Runs of ASCII four units at a time; between them, eight bytes character by
    // character (a last high surrogate waits for the next eight).
    const uint64_t notAscii = bigEndian_ ? 0x80FF80FF80FF80FFull : 0xFF80FF80FF80FF80ull;
    const int shift = bigEndian_ ? 8 : 0;
    size_t at = 0;
    for (;;) {
        for (uint64_t w; at + 8 <= length; at += 8) {
            std::memcpy(&w, raw + at, 8);
            if (w & notAscii)
                break;
            write[0] = char(w >> shift);
            write[1] = char(w >> (16 + shift));
            write[2] = char(w >> (32 + shift));
            write[3] = char(w >> (48 + shift));
            write += 4;
        }
        if (at + 8 > length)
            break;
        // walk consumes at least 2 of these 8 bytes, since only a high surrogate at offset 6 is
        // held back. The loop then resumes at that surrogate.
        at += walk(raw + at, 8, false, emit);
    }
    at += walk(raw + at, length - at, atEnd, emit);
    out.resize(size_t(write - out.data()));
    return at;
}

size_t Utf16Decoder::RawOffsetOf(const uint8_t* raw, size_t length, bool atEnd, size_t index) const
{
    size_t produced = 0;
    size_t found = SIZE_MAX;
    char scratch[4];
    const size_t used = walk(raw, length, atEnd, [&](size_t at, char32_t c) {
        if (found != SIZE_MAX)
            return;
        produced += EncodeUtf8(c, scratch);
        // Example: for "éa", é gives 2 bytes, so index 1 maps to raw offset 0.
        if (produced > index)
            found = at;
    });
    return found != SIZE_MAX ? found : used;
}

} // namespace vorlix
