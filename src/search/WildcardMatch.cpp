#include "search/WildcardMatch.h"

#include <string>
#include <utility>

#include "platform/Utf8Case.h"

namespace vorlix {

namespace {

// Where the full folding of the name character at s is the pattern's text at p:
// the bytes it takes of the name and of the pattern; {0, 0} where it is not.
std::pair<size_t, size_t> fullFoldStep(std::string_view name, size_t s, std::string_view pattern, size_t p)
{
    if (static_cast<uint8_t>(name[s]) < 0x80)
        return {0, 0};
    const size_t n = Utf8CharLength(name.data() + s, name.data() + name.size());
    thread_local std::string full;
    if (!FullFoldOf(name.data() + s, n, full) || pattern.substr(p, full.size()) != full)
        return {0, 0};
    return {n, full.size()};
}

} // namespace

bool WildcardMatch(std::string_view name, std::string_view pattern, bool fullFolding)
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
                s += NameCharLength(n + s, nEnd);
                ++p;
                continue;
            }
            if (static_cast<uint8_t>(n[s]) < 0x80) {
                if (pc == n[s]) {
                    ++s;
                    ++p;
                    continue;
                }
            } else if (const size_t len = Utf8CharLength(n + s, nEnd); pattern.substr(p, len) == name.substr(s, len)) {
                s += len;
                p += len;
                continue;
            } else if (fullFolding) {
                if (const auto [nameBytes, patternBytes] = fullFoldStep(name, s, pattern, p); nameBytes) {
                    s += nameBytes;
                    p += patternBytes;
                    continue;
                }
            }
        }
        // Mismatch: let the last "*" take one more character and try again from there.
        if (starP == std::string_view::npos)
            return false;
        starS += NameCharLength(n + starS, nEnd);
        s = starS;
        p = starP;
    }
    while (p < np && pattern[p] == '*')
        ++p;
    return p == np;
}

} // namespace vorlix
