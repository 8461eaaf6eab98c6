/*
 * Sorts one line of an INI-style file into comment, group header, entry or other, with the default
 * kind for a blank line. It returns views into the line for the header name or for the entry's
 * name and value.
 */
#include "platform/IniLines.h"

namespace vorlix {

std::string_view TrimIni(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    // Spaces, tabs and CRs go from both ends, so " ab\t" gives "ab" and an all-blank line gives
    // empty.
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

IniLine ReadIniLine(std::string_view line, std::string_view commentStarts)
{
    IniLine l;
    l.text = line;
    const std::string_view t = TrimIni(line);
    if (t.empty())
        return l;
    if (commentStarts.find(t.front()) != std::string_view::npos) {
        l.kind = IniLine::Kind::Comment;
        return l;
    }
    if (t.front() == '[') {
        // A header that does not close still ends the group before it.
        l.kind = IniLine::Kind::Group;
        if (t.size() >= 2 && t.back() == ']')
            l.name = t.substr(1, t.size() - 2);
        return l;
    }
    const size_t eq = line.find('=');
    l.kind = IniLine::Kind::Other;
    if (eq == std::string_view::npos)
        return l;
    l.name = TrimIni(line.substr(0, eq));
    // A line such as "=x" has no name and stays Other.
    if (l.name.empty())
        return l;
    l.kind = IniLine::Kind::Entry;
    // Only the name is trimmed: "k = v " gives name "k" and value " v ".
    l.value = line.substr(eq + 1);
    return l;
}

} // namespace vorlix
