#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vorlix {

// UTF-16 to UTF-8, one window of a file at a time. Only whole characters are
// decoded: a window's last high surrogate and an odd last byte wait for the next
// window, unless the text ends there. An unpaired surrogate becomes U+FFFD.
class Utf16Decoder {
public:
    explicit Utf16Decoder(bool bigEndian = false)
        : bigEndian_(bigEndian)
    {
    }

    // Appends the UTF-8 of raw[0, length) to out; gives how many bytes of raw it used.
    size_t Decode(const uint8_t* raw, size_t length, bool atEnd, std::string& out) const;
    // The offset in raw of the character whose UTF-8 holds byte index of what
    // Decode appends for the same arguments; the used bytes for an index past it.
    size_t RawOffsetOf(const uint8_t* raw, size_t length, bool atEnd, size_t index) const;

private:
    template <typename Each>
    size_t walk(const uint8_t* raw, size_t length, bool atEnd, Each&& each) const;

    bool bigEndian_;
};

// The UTF-8 of one code point into out (1 to 4 bytes); gives the bytes written.
inline size_t EncodeUtf8(char32_t c, char* out)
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


} // namespace vorlix
