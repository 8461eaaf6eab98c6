#include "platform/Utf8Case.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace vorlix {

void LowerUtf8Into(std::string_view text, std::string& out)
{
    out.clear();
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t n = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < n) {
        const uint8_t b = s[i];
        if (b < 0x80) {
            out.push_back(static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b));
            ++i;
            continue;
        }
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, n, c);
        if (c < 0) {
            // Not valid UTF-8: the bytes stay as they are.
            out.append(reinterpret_cast<const char*>(s + start), static_cast<size_t>(i - start));
            continue;
        }
        const UChar32 lower = u_tolower(c);
        char buf[4];
        int32_t len = 0;
        U8_APPEND_UNSAFE(reinterpret_cast<uint8_t*>(buf), len, lower);
        out.append(buf, static_cast<size_t>(len));
    }
}

std::string LowerUtf8(std::string_view text)
{
    std::string out;
    LowerUtf8Into(text, out);
    return out;
}

size_t Utf8CharLength(const char* s, const char* end)
{
    const auto* p = reinterpret_cast<const uint8_t*>(s);
    if (p[0] < 0x80)
        return 1;
    int32_t i = 0;
    const int32_t n = static_cast<int32_t>(end - s < 4 ? end - s : 4);
    UChar32 c;
    U8_NEXT(p, i, n, c);
    return c < 0 ? 1 : static_cast<size_t>(i);
}

char32_t FoldCodePoint(char32_t c)
{
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

} // namespace vorlix
