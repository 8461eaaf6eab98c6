/*
 * Sorts the console's start paths into folders to walk and files to judge, and stops at the first
 * one that is missing or cannot be looked at, with a German message. KindOf looks for a folder
 * first. Otherwise it opens the path's folder and stats the name inside it, and its errno tells a
 * missing path from an unreadable one. A missing path that looks like a clock time or that the
 * name pattern would take gets a hint to quote, and so does a file beside the pattern's own file.
 * Both are what a shell leaves of an unquoted argument.
 */
#include "cli/StartPaths.h"

#include <cctype>
#include <cerrno>

#include "common/ErrorText.h"
#include "platform/FindData.h"
#include "platform/FolderDescriptors.h"
#include "platform/FolderListing.h"
#include "search/EntryRules.h"

namespace vorlix::cli {

namespace {

// Added to every message that blames an unquoted argument split or expanded by the shell.
constexpr const char* kQuoteHint = "Muster und Uhrzeiten in Anführungszeichen setzen?";

enum class Kind { Folder, File, Missing, Unreadable };

// What stands at path, links followed; error receives the errno of a failed look.
Kind KindOf(const std::string& path, int& error)
{
    error = 0;
    if (IsExistingFolder(path))
        return Kind::Folder;
    const FolderAndName parts = SplitStartPath(path);
    const int folderFd = OpenFolderPath(parts.folder);
    if (folderFd < 0) {
        error = errno;
    } else {
        FindData entry;
        entry.SetName(parts.name);
        entry.dirFd = folderFd;
        // An empty name, as in "a.txt/" where a.txt is no folder, counts as missing and is never
        // stat'd.
        error = parts.name.empty() ? ENOENT : entry.StatError();
        CloseFolder(folderFd);
    }
    if (error == 0)
        return Kind::File;
    // ENOTDIR counts as missing, as for "a.txt/b" when a.txt is a file; every other errno is a
    // path that exists but cannot be looked at.
    return error == ENOENT || error == ENOTDIR ? Kind::Missing : Kind::Unreadable;
}

// "12:00" or "12:00:30", which belong after a date in quotes: --newer "2.3.2026 12:00".
bool LooksLikeClockTime(std::string_view word)
{
    const auto digits = [&](size_t from, size_t count) {
        for (size_t i = from; i < from + count; ++i)
            if (i >= word.size() || !std::isdigit(static_cast<unsigned char>(word[i])))
                return false;
        return true;
    };
    // One hour digit when the second character is ':' ("9:05"), otherwise two ("12:00"). The
    // lambda checks bounds, so a short word fails instead of reading past its end.
    const size_t hourDigits = word.size() > 1 && word[1] == ':' ? 1 : 2;
    size_t at = hourDigits;
    if (!digits(0, hourDigits) || at >= word.size() || word[at] != ':' || !digits(at + 1, 2))
        return false;
    at += 3;
    // After the minutes the word must end, or end right after ":SS". For "12:00:30", at is 5,
    // word[5] is ':', digits 6 and 7 pass and 5 + 3 == 8, the size.
    return at == word.size() || (word[at] == ':' && digits(at + 1, 2) && at + 3 == word.size());
}

bool NamesOnePath(std::string_view masks)
{
    // A mask list with no wildcard and no list separator names a single path, which is what a
    // shell-expanded "*.txt" leaves as the first argument.
    return !masks.empty() && masks.find_first_of("*?,;") == std::string_view::npos;
}

bool PatternTakes(const myFFRecr& criteria, const std::string& name)
{
    if (criteria.IncludeMasks.empty() || criteria.IncludeMasks == "*")
        return false; // every name: no sign of a pattern
    EntryRules rules(criteria);
    rules.Prepare();
    std::string scratch;
    return rules.MatchesInclude(name, criteria.CmpCaseSensitive, scratch);
}

// The shell put the names of "*.txt" in place of the pattern: the first became
// the pattern, naming an existing file, and the others start paths beside it.
bool LooksLikeExpandedPattern(const myFFRecr& criteria, const std::string& file)
{
    if (!NamesOnePath(criteria.IncludeMasks))
        return false;
    const FolderAndName pattern = SplitStartPath(criteria.IncludeMasks), start = SplitStartPath(file);
    int error = 0;
    // The pattern must name an existing file in the same folder under another name. Masks "a.txt"
    // with start path "b.txt" give "./" for both folders, so this holds if a.txt is a file.
    return pattern.folder == start.folder && pattern.name != start.name
        && KindOf(criteria.IncludeMasks, error) == Kind::File;
}

} // namespace

FolderAndName SplitStartPath(const std::string& path)
{
    // The folder keeps its trailing "/": "src/a.txt" gives {"src/", "a.txt"}, and "/a" gives {"/",
    // "a"}.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {"./", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

bool SortStartPaths(const myFFRecr& criteria, StartPaths& paths, std::string& error)
{
    for (const std::string& path : criteria.Folders) {
        int lookError = 0;
        switch (KindOf(path, lookError)) {
        case Kind::Folder:
            paths.folders.push_back(path);
            break;
        case Kind::File:
            // A file is refused only in the shell-expansion case; any other existing file is
            // judged as a hit later.
            if (LooksLikeExpandedPattern(criteria, path)) {
                error = "Die Datei " + path + " passt nicht zum Namensmuster " + criteria.IncludeMasks
                    + "; hat die Shell ein Muster durch Dateinamen ersetzt?\n" + kQuoteHint;
                return false;
            }
            paths.files.push_back(path);
            break;
        case Kind::Missing:
            error = "Ordner oder Datei nicht gefunden: " + path;
            // Only the last part of the path is offered to the name pattern.
            if (LooksLikeClockTime(path) || PatternTakes(criteria, SplitStartPath(path).name))
                error += "\n" + std::string(kQuoteHint);
            return false;
        case Kind::Unreadable:
            // The system's reason, in the German text of FileErrorText, follows the path.
            error = path + ": " + FileErrorText(lookError);
            return false;
        }
    }
    return true;
}

} // namespace vorlix::cli
