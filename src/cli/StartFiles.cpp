#include "cli/StartFiles.h"

#include "cli/StartPaths.h"
#include "platform/FindData.h"
#include "platform/FolderDescriptors.h"
#include "search/RefineHits.h"
#include "search/Tmfs.h"

namespace vorlix::cli {

namespace {

// A hit of the store: the file's name below its folder, with its facts where
// the store reads them at the walk.
void AddHit(Tmfs& store, const std::string& folder, std::string_view name, const MatchPlace* place)
{
    FindData entry;
    entry.SetName(name);
    const bool facts = store.FactsRead == HitFactsRead::AtWalk;
    entry.dirFd = facts ? OpenFolderPath(folder) : -1;
    // A folder event of its own, so the hit never joins the walk's last folder.
    store.WalkerAddPath(nullptr, std::string(), entry);
    store.WalkerAddPath(nullptr, folder, entry);
    store.WalkerAddFile(nullptr, entry, place);
    CloseFolder(entry.dirFd);
}

} // namespace

SkipReport AddStartFiles(const std::vector<std::string>& files, const myFFRecr& criteria, Tmfs& store)
{
    if (files.empty())
        return {};
    // The files as the hits of a search of their own, for the refine to judge.
    Tmfs named;
    named.FactsRead = HitFactsRead::Never;
    for (const std::string& path : files) {
        const FolderAndName parts = SplitStartPath(path);
        FindData entry;
        entry.SetName(parts.name);
        named.WalkerAddPath(nullptr, std::string(), entry);
        named.WalkerAddPath(nullptr, parts.folder, entry);
        named.WalkerAddFile(nullptr, entry);
    }
    myFFRecr rules = criteria;
    rules.DoHidden = true;
    RefineHits refine(named, rules);
    refine.Threads = 1;
    refine.Places = store.Places;
    refine.DocumentCache = store.DocumentCache;
    refine.Cancel = &store.CancelSearch;
    std::optional<RefinedHits> judged = refine.Run();
    store.TotalFiles += static_cast<int32_t>(files.size());
    if (!judged)
        return {}; // cancelled: the caller ends without a summary
    for (size_t k = 0; k < judged->positions.size(); ++k) {
        const TFileObject& hit = named.Item(judged->positions[k]);
        const MatchPlace* place = k < judged->places.size() ? &judged->places[k] : nullptr;
        AddHit(store, named.GetFolderName(hit.FolderIndex), hit.FileName(), place);
    }
    return std::move(judged->skipped);
}

} // namespace vorlix::cli
