#pragma once
#include <string>
#include <vector>

#include "search/myFFRecr.h"

namespace vorlix::cli {

// The start paths of a console search, sorted into folders to walk and files to
// judge as hits, or the German message that refuses them.
struct StartPaths {
    std::vector<std::string> folders;
    std::vector<std::string> files;
};

// The parts of a start path a file is judged by: its folder, ending with "/"
// ("./" for a bare name), and its name.
struct FolderAndName {
    std::string folder;
    std::string name;
};
FolderAndName SplitStartPath(const std::string& path);

// Sorts criteria.Folders; false with error set for one that is missing or cannot
// be looked at. A missing one that looks like a clock time or a name of the
// pattern, and a file the pattern does not take beside the pattern's own file
// (both what an unquoted "*.txt" or "12:00" leaves), get a hint to quote.
bool SortStartPaths(const myFFRecr& criteria, StartPaths& paths, std::string& error);

} // namespace vorlix::cli
