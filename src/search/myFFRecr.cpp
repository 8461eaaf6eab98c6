/*
 * Translates each DateKind to the word stat(1) uses and back through one table, lists all the
 * words, and sets a criteria record's attribute switches from its Attributes bits. The table's
 * order fixes both the fallback word and the order of the joined list.
 */
#include "search/myFFRecr.h"

#include "platform/FileAttributes.h"

namespace vorlix {

namespace {

struct DateKindName {
    DateKind kind;
    std::string_view word;
};
constexpr DateKindName kDateKindNames[] = {
    {DateKind::Modified, "mtime"},
    {DateKind::StatusChanged, "ctime"},
    {DateKind::Accessed, "atime"},
    {DateKind::Created, "btime"},
};

} // namespace

std::string_view DateKindWord(DateKind kind)
{
    for (const DateKindName& n : kDateKindNames)
        if (n.kind == kind)
            return n.word;
    // A value outside the table gets the first entry's word, mtime.
    return kDateKindNames[0].word;
}

std::optional<DateKind> DateKindOfWord(std::string_view word)
{
    for (const DateKindName& n : kDateKindNames)
        if (n.word == word)
            return n.kind;
    return std::nullopt;
}

std::string DateKindWords()
{
    std::string words;
    for (const DateKindName& n : kDateKindNames)
        words += (words.empty() ? "" : ", ") + std::string(n.word);
    return words;
}

void ApplyAttributeRules(myFFRecr& r, bool hiddenTicked)
{
    r.FilesInclude = r.Attributes != 0;
    r.FilesExclude = false;
    r.DoHidden = hiddenTicked || (r.Attributes & (faHidden | faSystem)) != 0;
}

} // namespace vorlix
