/*
 * Builds, for each selected row of the result list, the hit's full path from the store's folder
 * table and file name, next to the row numbers in the same order.
 */
#include "mainwindow/SelectedHits.h"

#include "mainwindow/ResultListView.h"
#include "search/Tmfs.h"

namespace vorlix {

SelectedHits GetSelectedFileList(const ResultListView& list, const Tmfs& store)
{
    SelectedHits hits;
    hits.SelectedIndexes = list.SelectedRowList();
    hits.Paths.reserve(hits.SelectedIndexes.size());
    // One allocation per path: the folder text is not copied on its own first.
    for (int row : hits.SelectedIndexes) {
        // A row outside the store still gets an empty path, so Paths and SelectedIndexes stay the
        // same length.
        if (row < 0 || row >= store.Count()) {
            hits.Paths.emplace_back();
            continue;
        }
        const TFileObject& hit = store.Item(row);
        const size_t folder = static_cast<size_t>(hit.FolderIndex);
        // A folder index outside the table gives an empty folder part, and the path is just the
        // file name.
        const std::string_view folderText = folder < store.FolderNames.size() ? std::string_view(store.FolderNames[folder]) : std::string_view();
        std::string& path = hits.Paths.emplace_back();
        path.reserve(folderText.size() + hit.FileName().size());
        path.append(folderText).append(hit.FileName());
    }
    return hits;
}

} // namespace vorlix
