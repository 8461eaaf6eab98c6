#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vorlix {

// No upper size bound.
inline constexpr int64_t kNoMaxSize = INT64_MAX;

// The search criteria, as the search command fills them from the window.
struct myFFRecr {
    uint32_t Attributes = 0;     // every bit set here must be set in a hit's attributes
    bool FilesInclude = false;   // attribute test on (true exactly when Attributes != 0)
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
    // Start folders, walked in this order; RunSearch empties the list when it ends.
    std::vector<std::string>* Folders = nullptr;
};

} // namespace vorlix
