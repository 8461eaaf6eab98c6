#pragma once
#include <string>
#include <vector>

#include "search/SkipReport.h"
#include "search/myFFRecr.h"

namespace vorlix {
class Tmfs;
}

namespace vorlix::cli {

// Files given as start paths, as grep takes them: each is judged by the criteria
// as a file a walk finds (name patterns, attributes, size, date, text, documents),
// by the refine's rules and content search, and a file that passes is added to
// the store after the hits it holds, with its place. A hidden file is taken, since
// it was named. Counts the files in the store's TotalFiles; returns those that
// could not be judged, with their reasons. The store's CancelSearch stops it.
SkipReport AddStartFiles(const std::vector<std::string>& files, const myFFRecr& criteria, Tmfs& store);

} // namespace vorlix::cli
