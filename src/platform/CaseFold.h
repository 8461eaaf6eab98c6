#pragma once
#include <cstdint>
#include <string_view>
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

// The form in which texts compare: the canonical decomposition (NFD) of a code
// point, with fold also of its full Unicode case folding (CaseFolding.txt C+F:
// ß is "ss"), so that NFC and NFD spellings and all case variants compare alike.
// An invalid-byte unit stands for itself.
struct Canonical {
    uint8_t count;     // units, 1 to 4
    uint8_t combining; // canonical combining class of the first unit: not 0 for a mark that joins the character before
    char32_t units[4];
};
const Canonical& CanonicalOf(char32_t c, bool fold);

// Every code point whose canonical form is exactly units (1 to 4 units).
// Kept for the process: the same few are asked for again and again.
const std::vector<char32_t>& CodePointsOf(std::u32string_view units, bool fold);

// The full case folding of c where it is more than one code point and differs
// from the simple one (ß: "ss", ﬁ: "fi", İ: "i\u0307"), in NFC; else empty.
std::u32string_view FullFoldExpansion(char32_t c);

// UTF-8 bytes of a scalar value into out; returns their number.
int EncodeUtf8(char32_t c, uint8_t out[4]);

} // namespace vorlix::casefold
