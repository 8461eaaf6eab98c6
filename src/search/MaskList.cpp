/*
 * Case-folds the user's pattern text with PatternKey unless case-sensitive, turns commas and
 * semicolons into line breaks, splits it into entries, then widens each entry into a wildcard
 * pattern; a lone "*" entry makes the result empty.
 */
#include "search/MaskList.h"

#include "platform/Utf8Case.h"

namespace vorlix {

namespace {

// Replaces every character of text that is in set by replacement.
void ReplaceChars(std::string& text, char replacement, std::string_view set)
{
    for (char& c : text)
        if (set.find(c) != std::string_view::npos)
            c = replacement;
}

// Entries end at CR, LF or CR LF; a break at the very end adds no empty entry.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> entries;
    std::string current;
    // Stays true only while current holds characters, so "a\r\nb\n" gives just "a" and "b".
    bool pending = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            entries.push_back(current);
            current.clear();
            pending = false;
            // CR LF counts as one break, with no empty entry between them.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            current.push_back(c);
            pending = true;
        }
    }
    if (pending)
        entries.push_back(current);
    return entries;
}

} // namespace

std::vector<std::string> BuildMaskList(std::string_view text, bool caseSensitive)
{
    std::vector<std::string> list;
    if (text.empty())
        return list;
    std::string t = PatternKey(text, caseSensitive);
    // All separators become one kind of break, so "txt;doc" splits into "txt" and "doc".
    ReplaceChars(t, '\n', ",;");
    for (std::string& entry : splitLines(t)) {
        // Empties the list even when entries before it were kept.
        if (entry == "*") {
            list.clear();
            return list;
        }
        const bool hasStar = entry.find('*') != std::string::npos;
        const bool hasDot = entry.find('.') != std::string::npos;
        // "log" becomes "*log*", "re*p" becomes "re*p*", and "*.txt" stays as it is.
        if (!hasStar && !hasDot)
            entry = "*" + entry + "*";
        else if (hasStar && !hasDot && entry.back() != '*')
            entry += "*";
        list.push_back(std::move(entry));
    }
    return list;
}

} // namespace vorlix
