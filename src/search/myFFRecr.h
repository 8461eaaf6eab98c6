#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlix {

// No upper size bound.
inline constexpr int64_t kNoMaxSize = INT64_MAX;

// Which time of a file a date window looks at.
enum class DateKind : uint8_t {
    Modified,      // last change of the content (mtime)
    StatusChanged, // last change of the content or the inode (ctime)
    Accessed,      // last read (atime)
    Created,       // birth, where the file system keeps it (statx btime)
};

// The words for the kinds of time as stat(1) names them (mtime, ctime, atime,
// btime): the console's --time and the saved searches use the same.
std::string_view DateKindWord(DateKind kind);
std::optional<DateKind> DateKindOfWord(std::string_view word);
// All of them: "mtime, ctime, atime, btime".
std::string DateKindWords();

// A window of time, bounds inclusive, in whole seconds since 1970-01-01 UTC; an
// absent bound is open, and a window without bounds is off. From later than To
// holds no file (unlike the sizes, the walk does not exchange them).
struct DateWindow {
    DateKind Which = DateKind::Modified;
    std::optional<int64_t> From;
    std::optional<int64_t> To;

    bool Active() const { return From.has_value() || To.has_value(); }
    bool operator==(const DateWindow&) const = default;
};

// The search criteria, a plain value: the search command fills it from the window,
// the console from its options, and a walker is built from it in one step.
struct myFFRecr {
    uint32_t Attributes = 0;     // every bit set here must be set in a hit's attributes
    bool FilesInclude = false;   // attribute test on (see ApplyAttributeRules)
    bool FilesExclude = false;   // second switch for the same test
    int64_t MinSize = 0;         // bytes, inclusive; 0 = no lower bound
    int64_t MaxSize = kNoMaxSize; // bytes, inclusive
    std::string FindString;      // text the file must contain; empty = no content test
    std::string IncludeMasks = "*";
    std::string ExcludeMasks;
    bool CmpCaseSensitive = false; // names
    bool CmpPatternCase = false;   // contents
    bool RecurseDirs = true;
    bool DoHidden = false;
    bool Documents = false;      // also the text inside documents and archives
    DateWindow Date;             // off unless a bound is set
    std::vector<std::string> Folders; // start folders, walked in this order

    bool operator==(const myFFRecr&) const = default;
};

// The rule that attributes switch the attribute test and hidden entries on: the
// test is on exactly when a bit is asked for, and asking for hidden or system
// entries walks hidden entries (as does the ticked hidden box).
void ApplyAttributeRules(myFFRecr& r, bool hiddenTicked);

} // namespace vorlix
