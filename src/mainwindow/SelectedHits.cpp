#include "mainwindow/SelectedHits.h"

#include "mainwindow/ResultListView.h"
#include "search/Tmfs.h"

namespace vorlix {

SelectedHits GetSelectedFileList(const ResultListView& list, const Tmfs& store)
{
    SelectedHits hits;
    hits.SelectedIndexes = list.SelectedRowList();
    hits.Paths.reserve(hits.SelectedIndexes.size());
    for (int row : hits.SelectedIndexes)
        hits.Paths.push_back(store.GetFullPath(row));
    return hits;
}

} // namespace vorlix
