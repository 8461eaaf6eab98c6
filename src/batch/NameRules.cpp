/*
 * Pure string rules for renaming and copying: ASCII-only case change, extension replacement and
 * names for copies that must not overwrite an existing file. All of them work byte by byte, so
 * multi-byte UTF-8 characters pass through unchanged.
 */
#include "batch/NameRules.h"

namespace vorlix {

namespace {

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

} // namespace

std::string CaseOfName(std::string_view name, NameCase mode)
{
    std::string out(name);
    for (char& c : out)
        c = mode == NameCase::Upper ? AsciiUpper(c) : AsciiLower(c);
    // Every letter was lowered first, so "README.TXT" becomes "Readme.txt".
    if (mode == NameCase::FirstUpper && !out.empty())
        out[0] = AsciiUpper(out[0]);
    return out;
}

std::string ChangeFileExt(std::string_view text, std::string_view extension)
{
    // Looking for "/" as well ignores dots in folder names: in "v1.2/README" the last match is
    // "/", so nothing is cut.
    const size_t at = text.find_last_of("./");
    std::string out(at != std::string_view::npos && text[at] == '.' ? text.substr(0, at) : text);
    out.append(extension);
    return out;
}

std::string CopyNameOnCollision(std::string_view name, int n)
{
    const size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string_view::npos && dot > 0;
    const std::string_view base = hasExtension ? name.substr(0, dot) : name;
    const std::string_view extension = hasExtension ? name.substr(dot) : std::string_view();
    std::string out(base);
    out += " - Kopie";
    if (n > 1)
        out += " (" + std::to_string(n) + ")";
    out.append(extension);
    return out;
}

} // namespace vorlix
