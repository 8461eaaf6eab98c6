#include "platform/CaseFold.h"

#include <unicode/uchar.h>

#include <unordered_map>

namespace vorlix::casefold {

namespace {

bool isCont(uint8_t b) { return (b & 0xC0) == 0x80; }

// Folding classes with more than one member, keyed by their folded code point.
// Built once by asking ICU about every code point; a few milliseconds.
const std::unordered_map<char32_t, std::vector<char32_t>>& foldClasses()
{
    static const auto classes = [] {
        std::unordered_map<char32_t, std::vector<char32_t>> m;
        for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
            if (c == 0xD800)
                c = 0xE000;
            const UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
            if (f == c)
                continue;
            auto& members = m[static_cast<char32_t>(f)];
            if (members.empty())
                members.push_back(static_cast<char32_t>(f));
            members.push_back(static_cast<char32_t>(c));
        }
        return m;
    }();
    return classes;
}

} // namespace

Decoded DecodeUtf8(const uint8_t* p, const uint8_t* end)
{
    const uint8_t b0 = p[0];
    const Decoded invalid{kInvalidBase + b0, 1};
    if (b0 < 0x80)
        return {b0, 1};
    const ptrdiff_t avail = end - p;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (avail < 2 || !isCont(p[1]))
            return invalid;
        return {(char32_t(b0 & 0x1F) << 6) | (p[1] & 0x3F), 2};
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (avail < 3 || !isCont(p[1]) || !isCont(p[2]))
            return invalid;
        // No overlong forms, no surrogates.
        if ((b0 == 0xE0 && p[1] < 0xA0) || (b0 == 0xED && p[1] > 0x9F))
            return invalid;
        return {(char32_t(b0 & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F), 3};
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (avail < 4 || !isCont(p[1]) || !isCont(p[2]) || !isCont(p[3]))
            return invalid;
        if ((b0 == 0xF0 && p[1] < 0x90) || (b0 == 0xF4 && p[1] > 0x8F))
            return invalid;
        return {(char32_t(b0 & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6)
                    | (p[3] & 0x3F),
                4};
    }
    return invalid;
}

char32_t Fold(char32_t unit)
{
    if (unit < 0x80)
        return (unit >= 'A' && unit <= 'Z') ? unit + 32 : unit;
    if (unit >= kInvalidBase)
        return unit;
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(unit), U_FOLD_CASE_DEFAULT));
}

void Variants(char32_t c, std::vector<char32_t>& out)
{
    out.clear();
    if (c >= kInvalidBase) {
        out.push_back(c);
        return;
    }
    const auto& classes = foldClasses();
    const auto it = classes.find(Fold(c));
    if (it == classes.end())
        out.push_back(c);
    else
        out = it->second;
}

int EncodeUtf8(char32_t c, uint8_t out[4])
{
    if (c < 0x80) {
        out[0] = uint8_t(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = uint8_t(0xC0 | (c >> 6));
        out[1] = uint8_t(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = uint8_t(0xE0 | (c >> 12));
        out[1] = uint8_t(0x80 | ((c >> 6) & 0x3F));
        out[2] = uint8_t(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = uint8_t(0xF0 | (c >> 18));
    out[1] = uint8_t(0x80 | ((c >> 12) & 0x3F));
    out[2] = uint8_t(0x80 | ((c >> 6) & 0x3F));
    out[3] = uint8_t(0x80 | (c & 0x3F));
    return 4;
}

} // namespace vorlix::casefold
