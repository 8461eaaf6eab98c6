/*
 * Judges every hit of a Tmfs store again against new criteria, on several threads at once. Run
 * resets the verdicts, orders the positions by folder when files must be read, and lets each
 * thread take chunks of kChunk positions from a shared counter, judging each one. A worker keeps
 * one folder descriptor open while consecutive hits share a folder, and it gathers its own places
 * and skips without locking. After the join, the first failure is rethrown and a cancel yields
 * nothing. Otherwise collect merges the workers' results in position order.
 */
#include "search/RefineHits.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <iterator>
#include <system_error>
#include <thread>
#include <utility>

#include "content/TextCache.h"
#include "platform/CoreCount.h"
#include "platform/FileAttributes.h"
#include "platform/FolderDescriptors.h"
#include "search/ContentTest.h"
#include "search/TFileSearch.h"
#include "search/Tmfs.h"

namespace vorlix {

namespace {

// Hits a thread takes at a time: few enough that the threads end together, many
// enough that taking them costs nothing beside judging them.
constexpr size_t kChunk = 256;

// Positions grouped by the hit's folder, in the list's order within each.
std::vector<int> ByFolder(const Tmfs& store)
{
    // A counting sort: slot 0 holds hits whose FolderIndex is negative or out of range, and folder
    // f goes to slot f + 1. For example, two folder names give folders = 3 and four start entries.
    const size_t folders = store.FolderNames.size() + 1; // + hits without a folder
    std::vector<int> start(folders + 1, 0);
    const auto slot = [&](int position) {
        const int folder = store.Item(position).FolderIndex;
        return folder >= 0 && static_cast<size_t>(folder) < folders - 1 ? static_cast<size_t>(folder) + 1 : 0;
    };
    // Each slot is counted one entry ahead, so that the prefix sums below turn start[s] into the
    // first index of slot s.
    for (int p = 0; p < store.Count(); ++p)
        ++start[slot(p) + 1];
    // For example, counts 1, 2, 0 in slots 0, 1, 2 give start {0, 1, 3, 3}.
    for (size_t f = 1; f <= folders; ++f)
        start[f] += start[f - 1];
    std::vector<int> order(static_cast<size_t>(store.Count()));
    // Positions are visited in increasing order and each slot's start moves on, so the list's
    // order holds within each folder.
    for (int p = 0; p < store.Count(); ++p)
        order[static_cast<size_t>(start[slot(p)]++)] = p;
    return order;
}

} // namespace

// What one thread of a refine works with.
struct RefineHits::Worker {
    explicit Worker(RefineHits& refine)
        : documents(refine.documents_)
    {
        searcher.SetPattern(refine.rules_.FindString());
        searcher.SetCaseSensitive(refine.rules_.PatternCase());
        searcher.PollBytes = refine.ContentPollBytes;
        searcher.WantPlace = refine.Places;
        // Returns false once a cancel, or another thread's failure, stops the refine.
        searcher.OnPoll = [&refine] {
            if (refine.OnContentPoll)
                refine.OnContentPoll();
            return !refine.stopping();
        };
    }
    ~Worker() { CloseFolder(folderFd); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    TFileSearch searcher;
    DocumentSearch documents;
    FindData entry;
    std::string scratch; // case folding of names
    std::string path;    // of the hit under way
    // -2 differs from every FolderIndex, including -1 for a hit without a folder, so the first
    // folderOf call always opens.
    int folderIndex = -2; // the folder whose descriptor is open (-2: none yet)
    int folderFd = -1;
    int folderError = 0;
    std::vector<std::pair<int, MatchPlace>> places;
    std::vector<std::pair<int, SkipReason>> skips;
    std::exception_ptr failure;
};

RefineHits::RefineHits(const Tmfs& store, const myFFRecr& criteria)
    : store_(store)
    , rules_(criteria)
{
    // Its threads read the hits' facts: those a walk left pending are read first.
    store.WaitForFacts();
    rules_.Prepare();
    // The document search is on only when there is text to find.
    documents_.enabled = criteria.Documents && !criteria.FindString.empty();
    readsFiles_ = rules_.TestsFacts() || rules_.TestsContent();
}

bool RefineHits::stopping() const
{
    return failed_.load(std::memory_order_relaxed) || (Cancel && Cancel->load(std::memory_order_relaxed));
}

std::optional<RefinedHits> RefineHits::Run()
{
    documents_.cache = DocumentCache;
    const size_t count = static_cast<size_t>(store_.Count());
    verdicts_.assign(count, Dropped);
    order_.clear();
    if (readsFiles_)
        order_ = ByFolder(store_);
    next_ = 0;
    checked_ = 0;
    kept_ = 0;
    failed_ = false;

    const size_t wanted = static_cast<size_t>(Threads > 0 ? Threads : CoreCount());
    // There is one thread per chunk at most and always at least one. For example, 600 hits make 3
    // chunks, so 3 threads even with 8 cores; 0 hits still run one thread.
    const size_t threads = std::max<size_t>(1, std::min(wanted, (count + kChunk - 1) / kChunk));
    std::vector<std::unique_ptr<Worker>> workers;
    for (size_t i = 0; i < threads; ++i)
        workers.push_back(std::make_unique<Worker>(*this));
    std::vector<std::thread> started;
    // Worker 0 runs on the calling thread, so only the others get threads.
    for (size_t i = 1; i < threads; ++i) {
        try {
            started.emplace_back([this, &w = *workers[i]] { work(w); });
        } catch (const std::system_error&) {
            // Chunks come from the shared counter, so the threads already started also take the
            // chunks an unstarted worker would have taken.
            break; // no thread to spare: fewer do the work
        }
    }
    work(*workers[0]);
    for (std::thread& t : started)
        t.join();
    // All threads are joined before this point; the first failing worker in vector order decides
    // which exception is rethrown.
    for (const auto& w : workers)
        if (w->failure)
            std::rethrow_exception(w->failure);
    if (DocumentCache && documents_.enabled)
        DocumentCache->Trim();
    // Any verdicts reached before the cancel are dropped.
    if (Cancel && Cancel->load())
        return std::nullopt;
    return collect(workers);
}

void RefineHits::work(Worker& worker)
{
    try {
        const size_t count = verdicts_.size();
        for (;;) {
            // Each chunk goes to exactly one thread. Once every chunk is taken, begin lies past
            // count, and the loop ends.
            const size_t begin = next_.fetch_add(kChunk);
            if (begin >= count || stopping())
                return;
            const size_t end = std::min(count, begin + kChunk);
            report(positionAt(begin), checked_.load(std::memory_order_relaxed), kept_.load(std::memory_order_relaxed));
            int64_t kept = 0;
            for (size_t k = begin; k < end && !stopping(); ++k) {
                const int position = positionAt(k);
                judge(worker, position);
                // Kept hits are summed locally and added to the shared totals once per chunk.
                kept += verdicts_[static_cast<size_t>(position)] == Kept;
            }
            checked_ += static_cast<int64_t>(end - begin);
            kept_ += kept;
        }
    } catch (...) {
        // Setting failed_ makes stopping() true, so the other threads end at their next check.
        worker.failure = std::current_exception();
        failed_ = true;
    }
}

void RefineHits::judge(Worker& worker, int position)
{
    const TFileObject& hit = store_.Item(position);
    FindData& entry = worker.entry;
    entry.SetName(hit.FileName());
    // Returning here leaves the Dropped verdict that Run assigned.
    if (rules_.PassesOver(entry))
        return;
    // A regular file when it was found: its content is opened without a stat
    // first, as a listing's file type allows (the open checks the type anyway).
    entry.dirType = (hit.FileAttributes & faArchive) ? DT_REG : DT_UNKNOWN;
    entry.dirFd = -1;
    if (readsFiles_) {
        entry.dirFd = folderOf(worker, hit.FolderIndex);
        // An empty folder name counts as ENOENT; any other failure uses errno from the open.
        if (entry.dirFd < 0) {
            skip(worker, position, SkipReasonOfError(worker.folderError));
            return;
        }
    }
    if (!rules_.AcceptsAll()) {
        int statError = 0;
        switch (rules_.TestFacts(entry, worker.scratch, statError)) {
        case EntryRules::Facts::Accepted:
            break;
        case EntryRules::Facts::Rejected:
            // A rejected hit stays Dropped, like a passed-over one.
            return;
        case EntryRules::Facts::Unreadable:
            skip(worker, position, SkipReasonOfError(statError));
            return;
        case EntryRules::Facts::NoBirthTime:
            skip(worker, position, SkipReason::NoBirthTime);
            return;
        }
    }
    if (rules_.TestsContent()) {
        judgeContent(worker, position, entry);
        return;
    }
    verdicts_[static_cast<size_t>(position)] = Kept;
}

void RefineHits::judgeContent(Worker& worker, int position, FindData& entry)
{
    worker.path = store_.GetFullPath(position);
    ContentOutcome outcome;
    // When the file is not readable, the outcome ContentReadable filled in picks the branch below.
    if (ContentReadable(entry, outcome)) {
        ContentFile file = OpenContent(entry.dirFd, entry.cFileName);
        outcome = TestContent(worker.searcher, file, worker.path, &worker.documents);
    }
    switch (outcome.verdict) {
    case ContentOutcome::Found:
        verdicts_[static_cast<size_t>(position)] = Kept;
        worker.places.emplace_back(position, std::move(outcome.place));
        break;
    case ContentOutcome::Skipped:
        skip(worker, position, outcome.reason);
        break;
    case ContentOutcome::NotFound:
        break;
    }
}

void RefineHits::skip(Worker& worker, int position, SkipReason reason)
{
    // Chunks do not overlap, so only one thread writes a given position's verdict.
    verdicts_[static_cast<size_t>(position)] = Skipped;
    worker.skips.emplace_back(position, reason);
}

int RefineHits::folderOf(Worker& worker, int folderIndex)
{
    if (folderIndex == worker.folderIndex)
        return worker.folderFd;
    // Each worker holds one descriptor, so changing folder closes the last one; the folder
    // ordering keeps these switches few.
    CloseFolder(worker.folderFd);
    worker.folderIndex = folderIndex;
    const std::string folder = store_.GetFolderName(folderIndex);
    worker.folderFd = folder.empty() ? -1 : OpenFolderPath(folder);
    // errno is read straight after OpenFolderPath, before any other call can change it.
    worker.folderError = folder.empty() ? ENOENT : (worker.folderFd < 0 ? errno : 0);
    return worker.folderFd;
}

void RefineHits::report(int position, int64_t checked, int64_t kept)
{
    if (!OnProgress)
        return;
    // OnProgress is never entered by two threads at once.
    std::lock_guard lock(progressMutex_);
    OnProgress(store_.GetFolderName(store_.Item(position).FolderIndex), checked, kept);
}

RefinedHits RefineHits::collect(std::vector<std::unique_ptr<Worker>>& workers)
{
    RefinedHits out;
    out.text = rules_.FindString();
    out.textCase = rules_.PatternCase();
    for (size_t p = 0; p < verdicts_.size(); ++p)
        if (verdicts_[p] == Kept)
            out.positions.push_back(static_cast<int>(p));

    std::vector<std::pair<int, MatchPlace>> places;
    std::vector<std::pair<int, SkipReason>> skips;
    for (const auto& w : workers) {
        std::move(w->places.begin(), w->places.end(), std::back_inserter(places));
        skips.insert(skips.end(), w->skips.begin(), w->skips.end());
    }
    const auto byPosition = [](const auto& a, const auto& b) { return a.first < b.first; };
    // Only content matches add places, and each of them is Kept. Sorted by position, places[i]
    // therefore belongs to out.positions[i].
    std::sort(places.begin(), places.end(), byPosition);
    std::sort(skips.begin(), skips.end(), byPosition);
    out.places.reserve(places.size());
    for (auto& [position, place] : places)
        out.places.push_back(std::move(place));
    for (const auto& [position, reason] : skips)
        out.skipped.Add(store_.GetFullPath(position), reason);
    return out;
}

} // namespace vorlix
