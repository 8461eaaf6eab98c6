/*
 * Small string helpers for '/'-separated paths and quoted text; each returns a new string.
 */
#include "common/PathHelpers.h"

namespace vorlix {

std::string FileBaseName(std::string_view path)
{
    const size_t slash = path.rfind('/');
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Cut at the first dot, so "dir/a.tar.gz" gives "a". "dir/README" and ".bashrc" both give an
    // empty string.
    const size_t dot = last.find('.');
    if (dot == std::string_view::npos)
        return {};
    return std::string(last.substr(0, dot));
}

std::string AddBackslash(std::string_view path)
{
    std::string result(path);
    if (result.empty() || result.back() != '/')
        result.push_back('/');
    return result;
}

std::string StripQuotes(std::string_view text)
{
    std::string s(text);
    // Each end is checked on its own, so a lone '"' becomes empty and "\"a" becomes "a".
    if (!s.empty() && s.front() == '"')
        s.erase(0, 1);
    if (!s.empty() && s.back() == '"')
        s.pop_back();
    return s;
}

std::string QuoteIfBlank(std::string_view text)
{
    // Only a space causes quoting. Tabs and quotes already in the text are left as they are.
    if (text.find(' ') == std::string_view::npos)
        return std::string(text);
    return "\"" + std::string(text) + "\"";
}

} // namespace vorlix
