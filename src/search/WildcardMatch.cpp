#include "search/WildcardMatch.h"

#include "platform/Utf8Case.h"

namespace vorlix {

bool WildcardMatch(std::string_view name, std::string_view pattern)
{
    const char* const n = name.data();
    const char* const nEnd = n + name.size();
    size_t s = 0, p = 0;
    const size_t ns = name.size(), np = pattern.size();
    size_t starP = std::string_view::npos; // pattern position after the last "*"
    size_t starS = 0;                      // name position that "*" is tried from

    while (s < ns) {
        if (p < np) {
            const char pc = pattern[p];
            if (pc == '*') {
                starP = ++p;
                starS = s;
                continue;
            }
            if (pc == '?') {
                s += Utf8CharLength(n + s, nEnd);
                ++p;
                continue;
            }
            if (pc == n[s]) {
                ++s;
                ++p;
                continue;
            }
        }
        // Mismatch: let the last "*" take one more character and try again from there.
        if (starP == std::string_view::npos)
            return false;
        starS += Utf8CharLength(n + starS, nEnd);
        s = starS;
        p = starP;
    }
    while (p < np && pattern[p] == '*')
        ++p;
    return p == np;
}

} // namespace vorlix
