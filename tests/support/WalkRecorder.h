#pragma once
// What a walk reported, for tests of either walker and of the store: the events
// of a bare walker in their order, and everything a run leaves in a store.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "search/ParallelWalk.h"
#include "search/SkipReport.h"
#include "search/TMyFF.h"
#include "search/ResultText.h"
#include "search/Tmfs.h"

namespace vorlix::test {

class WalkRecorder {
public:
    struct Event {
        char kind; // 'P' folder entry, 'F' accepted file
        std::string folder;
        std::string name;
    };

    // Paths in Files, Skipped and Text are relative to root when they lie below it.
    explicit WalkRecorder(std::string root = {}) : root_(std::move(root)) {}
    // Attached to a walker from the start.
    explicit WalkRecorder(TMyFF& walker, std::string root = {}) : root_(std::move(root)) { Attach(walker); }
    explicit WalkRecorder(ParallelWalk& walker, std::string root = {}) : root_(std::move(root)) { Attach(walker); }

    void Attach(TMyFF& walker)
    {
        walker.OnAddPath = [this](void*, const std::string& folder, const FindData& b) { FolderEntry(folder, b); };
        walker.OnAddFile = [this](void*, const std::string& folder, FindData b) { Hit(folder, b); };
        walker.OnSkip = [this](void*, const std::string& path, SkipReason r) { Skip(path, r); };
    }
    // The parallel walk names no folder with a hit: it is the one of the last entry.
    void Attach(ParallelWalk& walker)
    {
        walker.OnFolderEntry = [this](const std::string& folder, const FindData& b) { FolderEntry(folder, b); };
        walker.OnHit = [this](const FindData& b, const MatchPlace*) { Hit(folder_, b); };
        walker.OnSkip = [this](const std::string& path, SkipReason r) { Skip(path, r); };
    }

    void FolderEntry(const std::string& folder, const FindData& b)
    {
        folder_ = folder;
        events.push_back({'P', folder, std::string(b.Name())});
    }
    void Hit(const std::string& folder, const FindData& b) { events.push_back({'F', folder, std::string(b.Name())}); }
    void Skip(const std::string& path, SkipReason r)
    {
        skipped_.push_back(Relative(path) + ": " + std::string(SkipReasonText(r)));
    }

    // The accepted files, sorted.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> out;
        for (const Event& e : events)
            if (e.kind == 'F')
                out.push_back(Relative(e.folder + e.name));
        std::sort(out.begin(), out.end());
        return out;
    }
    // What was not searched, "path: reason", sorted.
    std::vector<std::string> Skipped() const
    {
        std::vector<std::string> out = skipped_;
        std::sort(out.begin(), out.end());
        return out;
    }
    // One line per file and per skipped item, for a child process to hand back.
    std::string Text() const
    {
        std::string out;
        for (const auto& f : Files())
            out += "F " + f + "\n";
        for (const auto& s : Skipped())
            out += "S " + s + "\n";
        return out;
    }
    void Clear()
    {
        events.clear();
        skipped_.clear();
    }

    std::vector<Event> events;

private:
    std::string Relative(const std::string& p) const
    {
        return !root_.empty() && p.rfind(root_ + "/", 0) == 0 ? p.substr(root_.size() + 1) : p;
    }

    std::string root_;
    std::string folder_;
    std::vector<std::string> skipped_;
};

// The full paths of the store's hits, in store order.
inline std::vector<std::string> HitPaths(const Tmfs& s)
{
    std::vector<std::string> paths;
    for (int i = 0; i < s.Count(); ++i)
        paths.push_back(s.GetFullPath(i));
    return paths;
}

// Everything a run leaves in the store, one line per fact, in store order.
inline std::string StoreOutcome(const Tmfs& s, bool withFacts = true)
{
    std::ostringstream out;
    out << "folders " << s.TotalFolders << " files " << s.TotalFiles << " count " << s.Count() << "\n";
    for (const std::string& f : s.FolderNames)
        out << "D " << f << "\n";
    std::string date;
    for (int i = 0; i < s.Count(); ++i) {
        const TFileObject& hit = s.Item(i);
        out << "H " << hit.FolderIndex << " " << s.GetFullPath(i);
        if (withFacts)
            out << " " << hit.FileSize << " " << hit.FileAttributes << " " << ColumnText(s, i, 2, date);
        out << "\n";
    }
    for (const SkippedItem& item : s.Skipped().Items())
        out << "S " << item.path << ": " << SkipReasonText(item.reason) << "\n";
    return out.str();
}

} // namespace vorlix::test
