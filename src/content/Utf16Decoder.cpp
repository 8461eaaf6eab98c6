#include "content/Utf16Decoder.h"

namespace vorlix {

size_t EncodeUtf8(char32_t c, char* out)
{
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | c >> 6);
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | c >> 12);
        out[1] = char(0x80 | (c >> 6 & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | c >> 18);
    out[1] = char(0x80 | (c >> 12 & 0x3F));
    out[2] = char(0x80 | (c >> 6 & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

// Calls each(offset in raw, code point) per character; gives the bytes used.
template <typename Each>
size_t Utf16Decoder::walk(const uint8_t* raw, size_t length, bool atEnd, Each&& each) const
{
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
    out.resize(old + length / 2 * 3 + 4); // 3 bytes at most per unit
    char* write = out.data() + old;
    const size_t used = walk(raw, length, atEnd, [&](size_t, char32_t c) {
        if (c < 0x80)
            *write++ = char(c);
        else
            write += EncodeUtf8(c, write);
    });
    out.resize(size_t(write - out.data()));
    return used;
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
        if (produced > index)
            found = at;
    });
    return found != SIZE_MAX ? found : used;
}

} // namespace vorlix
