#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "content/MatchPlace.h"
#include "search/DocumentSearch.h"
#include "search/EntryRules.h"
#include "search/SkipReport.h"
#include "search/myFFRecr.h"

namespace vorlix {

class TextCache;
class Tmfs;

// What a refine keeps of the hits of a store (Tmfs::TakeRefined applies it).
struct RefinedHits {
    std::vector<int> positions;     // the hits kept, in the order of the list
    std::vector<MatchPlace> places; // one per kept hit when a text was searched, else none
    SkipReport skipped;             // hits that could not be judged, in the order of the list
    std::string text;               // the text searched for; empty: the hits keep their places
    bool textCase = false;
};

// Runs criteria over the hits of a store instead of a walk, keeping the list's
// order: the start folders are ignored. Each hit is judged by the walk's own
// rules (EntryRules) on a FindData of its name below its folder, so names cost
// no disk; the size, attribute and date tests stat the file as it is now, and
// the text is searched as a search searches it (places, documents). A hit that
// cannot be judged (gone meanwhile, no longer readable) is dropped and reported.
// Reads the store only: it may be shown meanwhile, and stays as it is when the
// refine is cancelled. Made on the thread that owns the store, it first waits for
// the facts a walk left to be read later.
class RefineHits {
public:
    RefineHits(const Tmfs& store, const myFFRecr& criteria);

    // 0 = one per core, as the walk; the calling thread is one of them.
    int Threads = 0;
    bool Places = true;
    TextCache* DocumentCache = nullptr; // as Tmfs::DocumentCache
    // Stops the refine at its next check; then Run gives nothing.
    const std::atomic<bool>* Cancel = nullptr;
    // Now and then: the folder of a hit under way, the hits judged and kept so
    // far. One call at a time, from any of the threads.
    std::function<void(const std::string& folder, int64_t checked, int64_t kept)> OnProgress;
    // Every ContentPollBytes while a file's content is searched, on the thread that searches it.
    std::function<void()> OnContentPoll;
    int64_t ContentPollBytes = 4 << 20;

    // Judges every hit; nothing when it was cancelled. An exception of a thread
    // is thrown again here.
    std::optional<RefinedHits> Run();

private:
    enum Verdict : uint8_t { Dropped, Kept, Skipped };
    struct Worker;

    void work(Worker& worker);
    void judge(Worker& worker, int position);
    void judgeContent(Worker& worker, int position, FindData& entry);
    void skip(Worker& worker, int position, SkipReason reason);
    int folderOf(Worker& worker, int folderIndex);
    int positionAt(size_t k) const { return order_.empty() ? static_cast<int>(k) : order_[k]; }
    bool stopping() const;
    void report(int position, int64_t checked, int64_t kept);
    RefinedHits collect(std::vector<std::unique_ptr<Worker>>& workers);

    const Tmfs& store_;
    EntryRules rules_;
    DocumentOptions documents_;
    // The facts or the content of each hit are read: its folder is opened, and
    // the hits are taken folder by folder (order_) so that each is opened once.
    bool readsFiles_ = false;
    std::vector<int> order_;
    std::vector<uint8_t> verdicts_; // by position, each written by one thread
    std::atomic<size_t> next_{0};
    std::atomic<bool> failed_{false};
    std::atomic<int64_t> checked_{0}, kept_{0};
    std::mutex progressMutex_;
};

} // namespace vorlix
