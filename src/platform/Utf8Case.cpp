#include "platform/Utf8Case.h"

#include <unicode/uchar.h>

#include "platform/CaseFold.h"

namespace vorlix {

namespace {

// Maps every character of a UTF-8 text through map (ASCII letters lower-cased
// directly); bytes that are not valid UTF-8 stay as they are.
template <class Map>
void MapUtf8Into(std::string_view text, std::string& out, Map map)
{
    out.clear();
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto* end = s + text.size();
    while (s < end) {
        const uint8_t b = *s;
        if (b < 0x80) {
            out.push_back(static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b));
            ++s;
            continue;
        }
        const casefold::Decoded u = casefold::DecodeUtf8(s, end);
        if (u.unit >= casefold::kInvalidBase) {
            out.push_back(static_cast<char>(b));
        } else {
            uint8_t buf[4];
            const int n = casefold::EncodeUtf8(map(u.unit), buf);
            out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
        }
        s += u.length;
    }
}

} // namespace

void LowerUtf8Into(std::string_view text, std::string& out)
{
    MapUtf8Into(text, out, [](char32_t c) { return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))); });
}

std::string LowerUtf8(std::string_view text)
{
    std::string out;
    LowerUtf8Into(text, out);
    return out;
}

void FoldUtf8Into(std::string_view text, std::string& out)
{
    MapUtf8Into(text, out, [](char32_t c) { return casefold::Fold(c); });
}

std::string FoldUtf8(std::string_view text)
{
    std::string out;
    FoldUtf8Into(text, out);
    return out;
}

size_t Utf8CharLength(const char* s, const char* end)
{
    const auto* p = reinterpret_cast<const uint8_t*>(s);
    if (p[0] < 0x80)
        return 1;
    return casefold::DecodeUtf8(p, reinterpret_cast<const uint8_t*>(end)).length;
}

} // namespace vorlix
