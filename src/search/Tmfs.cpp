/*
 * Collects the hits of a search: RunSearch clears the store, then drives the serial TMyFF walk or
 * a ParallelWalk over each start folder. attach routes the walker's events to WalkerAddPath and
 * WalkerAddFile. A folder enters FolderNames only when its first hit arrives. Names and place
 * texts are copied into blocks that never move, so hits can point into them. A hit's size, date
 * and attributes are read during the walk, later by a FactsFill, or not at all, and every method
 * that reorders or changes hits first calls WaitForFacts.
 */
#include "search/Tmfs.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/PathHelpers.h"
#include "platform/Collation.h"
#include "platform/CoreCount.h"
#include "content/MatchPlace.h"
#include "content/TextCache.h"
#include "search/ParallelWalk.h"
#include "search/RefineHits.h"
#include "search/TMyFF.h"

namespace vorlix {

namespace {

// Size of a normal name block (1 MiB); a longer text gets a block of its own length.
constexpr size_t kNameBlock = 1 << 20;
// A member path in an archive is kept whole up to the length of a path.
constexpr size_t kWhereMax = 4096;

} // namespace

Tmfs::Tmfs() = default;
Tmfs::~Tmfs() { stopFill(); }

void Tmfs::stopFill()
{
    if (fill_)
        fill_->Stop();
    fill_.reset();
}

void Tmfs::FillFacts(int threads)
{
    // Does nothing while a fill exists or nothing is pending, so repeated calls start no second
    // fill; threads <= 0 means one per core.
    if (fill_ || pendingFacts_ == 0)
        return;
    fill_ = std::make_unique<FactsFill>(Items, FolderNames, threads > 0 ? threads : CoreCount(), hitTime_);
}

void Tmfs::WaitForFacts() const
{
    if (pendingFacts_ == 0)
        return;
    // Without FillFacts a fill is made here with 0 threads; the const_cast is needed because the
    // fill writes facts into Items from a const method.
    if (!fill_)
        fill_ = std::make_unique<FactsFill>(const_cast<HitTable&>(Items), FolderNames, 0, hitTime_);
    // Once the fill has finished it is dropped and nothing counts as pending, so FactsOf then
    // reads the facts stored in each hit.
    fill_->Wait();
    fill_.reset();
    pendingFacts_ = 0;
}

HitFacts Tmfs::FactsOf(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    const TFileObject& hit = Item(index);
    // A hit the fill has not reached is its own; the folder and name are not.
    if ((fill_ && !fill_->Filled(static_cast<size_t>(index))) || (!fill_ && hit.FactsPending))
        return ReadHitFacts(GetFolderName(hit.FolderIndex), hit.FileName(), hitTime_);
    return {hit.FileDate, hit.FileSize, hit.FileAttributes};
}

void Tmfs::ForgetHits()
{
    // Lets a running fill finish before Items is emptied underneath it.
    WaitForFacts();
    Items.clear();
    places_.clear();
    // The first block of names (never smaller than kNameBlock) is used again.
    if (nameBlocks_.size() > 1)
        nameBlocks_.resize(1);
    blockUsed_ = 0;
    // With no block yet, size 0 makes the next storeText allocate one.
    blockSize_ = nameBlocks_.empty() ? 0 : kNameBlock;
}

void Tmfs::Clear()
{
    // Unlike ForgetHits, this stops the fill without waiting, then frees the hits, the places and
    // every name block.
    stopFill();
    pendingFacts_ = 0;
    Items.release();
    places_.clear();
    places_.shrink_to_fit();
    nameBlocks_.clear();
    blockUsed_ = blockSize_ = 0;
}

// Texts are stored without a terminator; hits keep the length. Example: a block has 6 bytes free
// and the name has 10, so a new 1 MiB block starts and the tail of the old one stays unused. A 2
// MiB name gets an exactly sized block, and the next name opens a fresh one.
const char* Tmfs::storeText(std::string_view name)
{
    // Names live in large blocks that never move, so hits can point into them.
    if (blockUsed_ + name.size() > blockSize_) {
        blockSize_ = name.size() > kNameBlock ? name.size() : kNameBlock;
        nameBlocks_.emplace_back(new char[blockSize_]);
        blockUsed_ = 0;
    }
    char* dst = nameBlocks_.back().get() + blockUsed_;
    if (!name.empty())
        std::memcpy(dst, name.data(), name.size());
    blockUsed_ += name.size();
    return dst;
}

void Tmfs::RunSearch(const myFFRecr& criteria)
{
    Clear();
    CancelSearch = false;
    TotalFiles = 0;
    TotalFolders = 0;
    // Starts the folder table with 50 empty slots; WalkerAddFile grows it and CutFolderTable trims
    // it.
    FolderNames.assign(50, std::string());
    FolderCount = 0;
    skipped_.Clear();
    searchedText_ = criteria.FindString;
    searchedTextCase_ = criteria.CmpPatternCase;
    // A search by another time shows that time: one that lies in its window.
    hitTime_ = criteria.Date.Active() ? criteria.Date.Which : DateKind::Modified;

    struct CutFolderTable {
        Tmfs& store;
        // Trims the table to the entered folders whenever RunSearch leaves, also when it leaves by
        // an exception.
        ~CutFolderTable() { store.FolderNames.resize(static_cast<size_t>(store.FolderCount)); }
    } cut{*this};

    const int threads = Threads > 0 ? Threads : WalkThreads();
    if (threads > 1) {
        ParallelWalk walker(criteria, threads);
        walker.Cancel = &CancelSearch;
        walker.PollBytes = ContentPollBytes;
        walker.Places = Places;
        // The parallel walk reads facts itself only when they are wanted as each hit comes.
        walker.Facts = FactsRead == HitFactsRead::AtWalk;
        walker.Documents = documentOptions(criteria);
        walker.OnContentPoll = OnContentPoll;
        walkAll(walker, criteria, [](const ParallelWalk& w) { return std::pair(w.FoldersCounted, w.FilesCounted); });
    } else {
        TMyFF walker(criteria);
        walker.StopRequest = &CancelSearch;
        walker.Searcher.PollBytes = ContentPollBytes;
        walker.Searcher.WantPlace = Places;
        walker.Documents = documentOptions(criteria);
        // The searcher's poll returns whether to go on, so a cancel takes effect inside a large
        // file.
        walker.Searcher.OnPoll = [this] {
            if (OnContentPoll)
                OnContentPoll();
            return !CancelSearch;
        };
        walkAll(walker, criteria, [](const TMyFF& w) { return std::pair(w.AllOrdner, w.AllFiles); });
    }
    // The cache is trimmed only after a run that searched documents.
    if (DocumentCache && criteria.Documents)
        DocumentCache->Trim();
}

DocumentOptions Tmfs::documentOptions(const myFFRecr& criteria) const
{
    DocumentOptions options;
    // Documents are opened only when there is a text to find in them.
    options.enabled = criteria.Documents && !criteria.FindString.empty();
    options.cache = DocumentCache;
    return options;
}

void Tmfs::attach(TMyFF& walker)
{
    walker.OnAddPath = [this](void* s, const std::string& p, const FindData& b) { WalkerAddPath(s, p, b); };
    walker.OnAddFileonly = [this](void* s, const FindData& b, const MatchPlace* place) { WalkerAddFile(s, b, place); };
    walker.OnSkip = [this](void*, const std::string& path, SkipReason reason) { addSkipped(path, reason); };
    // Lets WalkerAddPath and WalkerAddFile pass a cancel on to this walker.
    findBreak_ = &walker.FindBreak;
}

void Tmfs::attach(ParallelWalk& walker)
{
    // The parallel walker passes itself as Sender.
    walker.OnFolderEntry = [this, &walker](const std::string& p, const FindData& b) { WalkerAddPath(&walker, p, b); };
    walker.OnHit = [this, &walker](const FindData& b, const MatchPlace* place) { WalkerAddFile(&walker, b, place); };
    walker.OnSkip = [this](const std::string& path, SkipReason reason) { addSkipped(path, reason); };
    findBreak_ = &walker.StopAsked;
}

void Tmfs::addSkipped(const std::string& path, SkipReason reason)
{
    skipped_.Add(path, reason);
    if (OnSkipped)
        OnSkipped(skipped_.Items().back());
}

template <class Walker, class Counts>
void Tmfs::walkAll(Walker& walker, const myFFRecr& criteria, Counts counts)
{
    attach(walker);
    struct Forget {
        bool*& flag;
        // Both walkers are locals of RunSearch, so the pointer to their break flag is dropped when
        // walkAll returns.
        ~Forget() { flag = nullptr; }
    } forget{findBreak_};
    for (const std::string& start : criteria.Folders) {
        // Marks the start folder as pending, so hits directly in it get a folder entry even before
        // any path event.
        CurrentFolder = AddBackslash(start);
        FolderPending = true;
        walker.FindFiles(start);
        const auto [folders, files] = counts(walker);
        TotalFolders += folders;
        TotalFiles += files;
        // A cancel also skips the remaining start folders; their counts are not added.
        if (CancelSearch)
            break;
    }
}

void Tmfs::WalkerAddPath(void* /*Sender*/, const std::string& Pfad, const FindData& b)
{
    // A new folder is only marked pending, so folders without hits take no slot in the table.
    if (Pfad != CurrentFolder) {
        CurrentFolder = Pfad;
        FolderPending = true;
    }
    if (OnProgress)
        OnProgress(this, Pfad, b);
    // Relays a cancel to the walker's break flag, which the walker checks.
    if (CancelSearch && findBreak_)
        *findBreak_ = true;
}

void Tmfs::WalkerAddFile(void* /*Sender*/, const FindData& b, const MatchPlace* place)
{
    if (FolderPending && !CurrentFolder.empty()) {
        // The table grows 50 entries at a time and is cut to size after the run.
        if (FolderNames.size() <= static_cast<size_t>(FolderCount))
            FolderNames.resize(static_cast<size_t>(FolderCount) + 50);
        FolderNames[static_cast<size_t>(FolderCount)] = CurrentFolder;
        ++FolderCount;
        FolderPending = false;
    }

    TFileObject hit;
    // The walks hand on the last write only; another time is read apart.
    const bool walkHasTime = hitTime_ == DateKind::Modified;
    // The entry's own facts are used when they carry the wanted time and were read anyway, even
    // with Never. Otherwise Later defers them, AtWalk stats the file now, and Never leaves them
    // unset.
    if (walkHasTime && (FactsRead == HitFactsRead::AtWalk || b.StatDone())) {
        SetHitFacts(hit, FactsOfEntry(b));
    } else if (FactsRead == HitFactsRead::Later) {
        hit.FactsPending = true;
        ++pendingFacts_;
    } else if (FactsRead == HitFactsRead::AtWalk) {
        SetHitFacts(hit, ReadHitFacts(CurrentFolder, b.Name(), hitTime_));
    }
    // Index of the last folder entered; -1 if none was, for which GetFolderName returns empty.
    hit.FolderIndex = FolderCount - 1;
    hit.NameData = storeText(b.Name());
    hit.NameLength = b.nameLength;
    // A negative offset means no position, so the hit keeps its PlaceIndex.
    if (place && place->offset >= 0)
        hit.PlaceIndex = keepPlace(*place);
    Items.push_back(hit);

    if (CancelSearch && findBreak_)
        *findBreak_ = true;
}

uint32_t Tmfs::keepPlace(const MatchPlace& place)
{
    HitPlace kept;
    kept.offset = place.offset;
    kept.length = place.length;
    kept.line = place.line;
    const std::string_view text = std::string_view(place.text).substr(0, MatchPlace::kTextMax);
    kept.textData = storeText(text);
    kept.textLength = static_cast<uint16_t>(text.size());
    // Clamps the start and length into the possibly shortened text. Example: with a 100-byte text
    // and textStart 120, textStart becomes 100 and matchLength 0.
    kept.textStart = std::min<uint16_t>(place.textStart, kept.textLength);
    kept.matchLength = std::min<uint16_t>(place.textLength, static_cast<uint16_t>(kept.textLength - kept.textStart));
    kept.inDocument = place.inDocument;
    if (!place.where.empty()) {
        const std::string_view where = std::string_view(place.where).substr(0, kWhereMax);
        kept.whereData = storeText(where);
        kept.whereLength = static_cast<uint16_t>(where.size());
    }
    places_.push_back(kept);
    // Returns the 1-based size after the push; 0 stays free to mean no place, as PlaceOf expects.
    return static_cast<uint32_t>(places_.size());
}

const HitPlace* Tmfs::PlaceOf(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return PlaceOf(Item(index));
}

std::string Tmfs::GetFullPath(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    const TFileObject& hit = Item(index);
    std::string path = GetFolderName(hit.FolderIndex);
    // The folder text already ends in "/", so the name is appended directly.
    path.append(hit.FileName());
    return path;
}

std::string Tmfs::GetFolderName(int folderIndex) const
{
    if (folderIndex < 0 || static_cast<size_t>(folderIndex) >= FolderNames.size())
        return {};
    return FolderNames[static_cast<size_t>(folderIndex)];
}

void Tmfs::DeleteItems(const std::vector<int>& positions)
{
    WaitForFacts();
    // Marks first, then compacts in one pass that keeps the order. Out-of-range positions are
    // ignored, and duplicates do no harm. Example: 5 hits with positions {1,3} keep hits 0, 2 and
    // 4.
    std::vector<bool> remove(Items.size(), false);
    for (int pos : positions)
        if (pos >= 0 && static_cast<size_t>(pos) < Items.size())
            remove[static_cast<size_t>(pos)] = true;
    size_t out = 0;
    for (size_t i = 0; i < Items.size(); ++i)
        if (!remove[i])
            Items[out++] = Items[i];
    Items.truncate(out);
}

void Tmfs::SetFileName(int index, std::string_view name)
{
    if (index < 0 || index >= Count())
        return;
    WaitForFacts();
    TFileObject& hit = Item(index);
    // The old name stays in its block; only the pointer and length change.
    hit.NameData = storeText(name);
    hit.NameLength = static_cast<uint16_t>(name.size());
}

void Tmfs::TakeRefined(RefinedHits&& refined)
{
    WaitForFacts();
    HitTable kept;
    kept.reserve(refined.positions.size());
    // Positions refer to Items as they were before the refine, and refined.places runs parallel to
    // them.
    for (int position : refined.positions)
        kept.push_back(Items[static_cast<size_t>(position)]);
    if (!refined.text.empty()) {
        // The old places' texts stay in the arena until the next run clears it.
        places_.clear();
        for (size_t i = 0; i < kept.size(); ++i)
            kept[i].PlaceIndex = i < refined.places.size() && refined.places[i].offset >= 0 ? keepPlace(refined.places[i]) : 0;
        searchedText_ = std::move(refined.text);
        searchedTextCase_ = refined.textCase;
    }
    Items = std::move(kept);
    skipped_ = std::move(refined.skipped);
}

} // namespace vorlix
