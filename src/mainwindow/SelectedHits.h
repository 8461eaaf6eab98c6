#pragma once
#include <string>
#include <vector>

namespace vorlix {

class ResultListView;
class Tmfs;

// The selected rows of the result list as the actions on them need them: the full
// path of each (from the store, never from the shown text) and, entry for entry,
// its row number, which is also the hit's position in the store.
struct SelectedHits {
    std::vector<std::string> Paths;
    std::vector<int> SelectedIndexes;

    bool empty() const { return Paths.empty(); }
    size_t size() const { return Paths.size(); }
};

// In ascending row order, which is the list's display order. Walks the selection
// by its ranges: a million selected rows cost one range.
SelectedHits GetSelectedFileList(const ResultListView& list, const Tmfs& store);

} // namespace vorlix
