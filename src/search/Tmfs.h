#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/FindData.h"
#include "search/DocumentSearch.h"
#include "search/FactsFill.h"
#include "search/HitTable.h"
#include "search/HitPlace.h"
#include "search/SkipReport.h"
#include "search/TFileObject.h"
#include "search/WalkerEvents.h"
#include "search/myFFRecr.h"

namespace vorlix {

class Collation;
struct RefinedHits;
class TextCache;
class ParallelWalk;
class TMyFF;

// When the store reads a hit's size, date and attributes. A walk that tests
// none of them needs no stat per entry; what the hits show is read apart from it.
enum class HitFactsRead : uint8_t {
    AtWalk, // as each hit comes (a stat, unless the walk made one anyway)
    Later,  // by FillFacts after the walk; FactsOf reads those not there yet
    Never,  // not at all: only names, folders and places are used
};

// The result store: the hits of one search, their folder table and the run's totals.
class Tmfs {
public:
    Tmfs();
    ~Tmfs();
    Tmfs(const Tmfs&) = delete;
    Tmfs& operator=(const Tmfs&) = delete;

    // Walks every start folder of the criteria and collects the accepted files.
    // The events and OnProgress come on the calling thread, in the serial walk's
    // order whatever the number of threads.
    void RunSearch(const myFFRecr& criteria);
    // Threads that walk: 0 = WalkThreads(), 1 = the serial walk on the calling thread.
    int Threads = 0;
    // Whether hits of a text search keep where the text was found ("Fundstelle").
    bool Places = true;
    // Where the text taken out of documents is kept between searches (the
    // criteria's Documents switch); null: taken out anew each time. Trimmed to
    // its limit after each run.
    TextCache* DocumentCache = nullptr;
    HitFactsRead FactsRead = HitFactsRead::AtWalk;

    int Count() const { return static_cast<int>(Items.size()); }
    TFileObject& Item(int index) { return Items[static_cast<size_t>(index)]; }
    const TFileObject& Item(int index) const { return Items[static_cast<size_t>(index)]; }
    // Frees every hit; the folder table and the totals stay.
    void Clear();
    // Forgets the hits so far but keeps the memory for the next ones: for a
    // reader that has used them (printed) while the walk goes on.
    void ForgetHits();

    // Starts reading the facts the walk left pending (FactsRead Later) on threads
    // of their own (0: one per core) and returns at once.
    void FillFacts(int threads = 0);
    // Returns once every hit has its facts; reads them (also without FillFacts).
    // Whatever reorders or changes the hits waits here first.
    void WaitForFacts() const;
    // A hit's size, date and attributes, also while a fill runs (those it has not
    // reached yet are read from the file now).
    HitFacts FactsOf(int index) const;

    // Where the text was found in hit index; null when the hit has no place (no
    // text was searched, or index is not below Count()).
    const HitPlace* PlaceOf(int index) const;
    const HitPlace* PlaceOf(const TFileObject& hit) const
    {
        return hit.PlaceIndex == 0 || hit.PlaceIndex > places_.size() ? nullptr : &places_[hit.PlaceIndex - 1];
    }
    // The time of a file the hits keep: the one the last run's date window looked
    // at, the last write where it had none.
    DateKind HitTime() const { return hitTime_; }
    // The last run searched file contents for a text.
    bool TextSearched() const { return !searchedText_.empty(); }
    // That text and its case rule, for finding its other matches in a hit.
    const std::string& SearchedText() const { return searchedText_; }
    bool SearchedTextCase() const { return searchedTextCase_; }

    // Folder text followed by the name; empty when index is not below Count().
    std::string GetFullPath(int index) const;
    // Folder text (ending in "/"); empty when the number is not below FolderCount.
    std::string GetFolderName(int folderIndex) const;
    // Removes the hits at these positions (ascending; -1 = skip).
    void DeleteItems(const std::vector<int>& positions);
    // Gives hit index the new name (a rename done by a batch operation).
    void SetFileName(int index, std::string_view name);
    // Keeps only the hits a refine kept (RefineHits), in their order: after a
    // text search with the new places, else with the places they had. Its report
    // becomes that of the last run; the folder table and the totals stay.
    void TakeRefined(RefinedHits&& refined);

    // Sorts in place by column 0-5 (name, folder, date, size, attributes, place:
    // line, then offset, then name; hits without a place first).
    void SortByColumn(int column, bool ascending);

    // Walker events (public so that tests and other front ends can drive a store).
    void WalkerAddPath(void* Sender, const std::string& Pfad, const FindData& b);
    // place: where the text was found; null when no text was searched.
    void WalkerAddFile(void* Sender, const FindData& b, const MatchPlace* place = nullptr);

    std::vector<std::string> FolderNames;
    int32_t TotalFiles = 0;
    int32_t TotalFolders = 0;
    // Cancel request; any thread may set it, and the walk stops at its next check.
    std::atomic<bool> CancelSearch{false};
    // Called at every folder entry the walker reports, with the store as Sender.
    tPathEvent OnProgress;
    int32_t FolderCount = 0;

    // Called every ContentPollBytes while one file's content is searched, on the
    // thread that searches it (with several threads, not the calling one). A
    // cancel inside a file needs no poll: CancelSearch is read there anyway.
    std::function<void()> OnContentPoll;
    int64_t ContentPollBytes = 4 << 20;

    // What the last run could not search, with the reasons.
    const SkipReport& Skipped() const { return skipped_; }
    // Called for every item as it is added to Skipped, during the run.
    std::function<void(const SkippedItem&)> OnSkipped;

private:
    // Each start folder in turn; counts gives a walker's folders and files of one.
    template <class Walker, class Counts>
    void walkAll(Walker& walker, const myFFRecr& criteria, Counts counts);
    void attach(TMyFF& walker);
    void attach(ParallelWalk& walker);
    void addSkipped(const std::string& path, SkipReason reason);
    // Keeps names and the texts of places in blocks that never move.
    const char* storeText(std::string_view name);
    // Keeps a place in the table of places; the number a hit holds of it.
    uint32_t keepPlace(const MatchPlace& place);
    DocumentOptions documentOptions(const myFFRecr& criteria) const;
    const Collation& nameCollation();

    void stopFill();

    HitTable Items;
    // Hits left pending by the walk; the fill that reads them, while it runs.
    mutable size_t pendingFacts_ = 0;
    mutable std::unique_ptr<FactsFill> fill_;
    // The places of content hits, in the order found; a hit holds the number of its own.
    std::vector<HitPlace> places_;
    std::string searchedText_;
    bool searchedTextCase_ = false;
    DateKind hitTime_ = DateKind::Modified;
    std::vector<std::unique_ptr<char[]>> nameBlocks_;
    size_t blockUsed_ = 0;
    size_t blockSize_ = 0;
    // The folder the next hit belongs to, and whether it still has to be entered
    // into the folder table.
    std::string CurrentFolder;
    bool FolderPending = false;
    bool* findBreak_ = nullptr; // of the running walker
    std::unique_ptr<Collation> collation_;
    SkipReport skipped_;
};

} // namespace vorlix
