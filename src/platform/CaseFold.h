#pragma once
#include <cstdint>
#include <vector>

namespace vorlix::casefold {

// A decoded unit of a byte string: a Unicode scalar value, or a byte that does not
// start a well-formed UTF-8 sequence, stored as kInvalidBase + byte. Invalid bytes
// never fold, so they only ever equal themselves.
constexpr char32_t kInvalidBase = 0x110000;

struct Decoded {
    char32_t unit;
    uint32_t length; // bytes consumed: 1 to 4
};

// Decodes the unit at p (p < end) without reading at or past end.
Decoded DecodeUtf8(const uint8_t* p, const uint8_t* end);

// Unicode simple case folding; invalid-byte units stay as they are.
char32_t Fold(char32_t unit);

// Every code point whose simple folding equals that of c, c included.
void Variants(char32_t c, std::vector<char32_t>& out);

// UTF-8 bytes of a scalar value into out; returns their number.
int EncodeUtf8(char32_t c, uint8_t out[4]);

} // namespace vorlix::casefold
