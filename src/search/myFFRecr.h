#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vorlix {

// No upper size bound.
inline constexpr int64_t kNoMaxSize = INT64_MAX;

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
    std::vector<std::string> Folders; // start folders, walked in this order
};

// The rule that attributes switch the attribute test and hidden entries on: the
// test is on exactly when a bit is asked for, and asking for hidden or system
// entries walks hidden entries (as does the ticked hidden box).
void ApplyAttributeRules(myFFRecr& r, bool hiddenTicked);

} // namespace vorlix
