#pragma once
#include <string_view>

namespace vorlix {

// One line of an INI-style text, as the settings file, desktop files and the
// lists of associations all read it.
struct IniLine {
    enum class Kind {
        Blank,
        Comment,
        Group,    // begins with "["
        Entry,    // key=value with a key
        Other,    // anything else, which every reader passes over
    };
    Kind kind = Kind::Blank;
    std::string_view text;  // the whole line, without its "\n"
    std::string_view name;  // Group: what stands between the brackets, as it stands
                            // (empty when they do not close); Entry: the key, trimmed
    std::string_view value; // Entry: all after the first "=", untrimmed
};

// Sorts one line; commentStarts are the characters that begin a comment ("#" in
// desktop files, ";#" in settings).
IniLine ReadIniLine(std::string_view line, std::string_view commentStarts);

// Calls f(line) for each line of text, split at "\n", until f returns false.
template <typename F>
void ForEachIniLine(std::string_view text, std::string_view commentStarts, F f)
{
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string_view::npos)
            end = text.size();
        if (!f(ReadIniLine(text.substr(begin, end - begin), commentStarts)))
            return;
        begin = end + 1;
    }
}

// Without blanks, tabs and carriage returns at either end.
std::string_view TrimIni(std::string_view text);

} // namespace vorlix
