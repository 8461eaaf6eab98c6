/*
 * Fills in the size, date and attributes of the hits that a walk left pending. The hit list is cut
 * into chunks of kChunk. The threads started by the constructor, and the caller inside Wait, take
 * chunks one at a time from the shared next_ counter, so one thread fills each chunk. Each chunk
 * is marked in done_ with a release store, which Filled's acquire load pairs with. Each thread
 * keeps one folder open and opens another only when the folder index changes. Stop raises a flag
 * that both loops check and then joins the threads.
 */
#include "search/FactsFill.h"

#include <algorithm>
#include <system_error>

#include "platform/FolderDescriptors.h"

namespace vorlix {

namespace {

FileTime TimeOfEntry(const FindData& entry, DateKind time)
{
    const FileTime lastWrite = entry.LastWriteTime();
    // A last-write time of 0 means the entry has no facts, so every kind of time gives 0 for it.
    if (lastWrite == 0 || time == DateKind::Modified)
        return lastWrite; // 0: no facts at all
    switch (time) {
    case DateKind::StatusChanged:
        return UnixToFileTime(entry.ChangedSeconds(), 0);
    case DateKind::Accessed:
        return UnixToFileTime(entry.AccessedSeconds(), 0);
    case DateKind::Created: {
        const std::optional<int64_t> born = entry.BornSeconds();
        // A birth time the file system does not keep also gives 0.
        return born ? UnixToFileTime(*born, 0) : 0;
    }
    case DateKind::Modified:
        break;
    }
    return lastWrite;
}

} // namespace

HitFacts FactsOfEntry(const FindData& entry, DateKind time)
{
    HitFacts facts;
    facts.date = TimeOfEntry(entry, time);
    facts.size = static_cast<int64_t>(entry.Size());
    facts.attributes = entry.Attributes();
    return facts;
}

HitFacts ReadHitFacts(int folderFd, std::string_view name, DateKind time)
{
    FindData entry;
    // The name and folder form an entry, so the facts go through the same FindData path the walk
    // uses.
    entry.SetName(name);
    entry.dirFd = folderFd;
    return FactsOfEntry(entry, time);
}

HitFacts ReadHitFacts(const std::string& folder, std::string_view name, DateKind time)
{
    const int fd = folder.empty() ? -1 : OpenFolderPath(folder);
    const HitFacts facts = ReadHitFacts(fd, name, time);
    CloseFolder(fd);
    return facts;
}

void SetHitFacts(TFileObject& hit, const HitFacts& facts)
{
    hit.FileDate = facts.date;
    hit.FileSize = facts.size;
    hit.FileAttributes = facts.attributes;
    hit.FactsPending = false;
}

FactsFill::FactsFill(HitTable& items, const std::vector<std::string>& folders, int threads, DateKind time)
    : items_(items)
    , folders_(folders)
    , time_(time)
    , chunks_((items.size() + kChunk - 1) / kChunk)
    , done_(new std::atomic<bool>[chunks_])
{
    for (size_t c = 0; c < chunks_; ++c)
        done_[c].store(false, std::memory_order_relaxed);
    // No more threads than chunks are started, since a thread beyond that would find nothing to
    // claim.
    for (int i = 0; i < threads && size_t(i) < chunks_; ++i) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // Threads already started keep running.
            break; // no thread to spare: Wait does the rest
        }
    }
}

FactsFill::~FactsFill() { Stop(); }

void FactsFill::Wait()
{
    // The caller claims chunks as well, then waits for each thread to finish the chunk it holds.
    work();
    join();
}

void FactsFill::Stop()
{
    stop_.store(true, std::memory_order_relaxed);
    join();
}

void FactsFill::join()
{
    for (std::thread& t : threads_)
        t.join();
    threads_.clear();
}

void FactsFill::work()
{
    Folder open;
    for (;;) {
        // Each index is handed out once across all threads; an index past chunks_ ends the loop.
        const size_t chunk = next_.fetch_add(1, std::memory_order_relaxed);
        if (chunk >= chunks_ || stop_.load(std::memory_order_relaxed))
            break;
        fill(chunk, open);
    }
    CloseFolder(open.fd);
}

void FactsFill::fill(size_t chunk, Folder& open)
{
    // The last chunk is clipped to the number of hits.
    const size_t end = std::min(items_.size(), (chunk + 1) * kChunk);
    for (size_t i = chunk * kChunk; i < end; ++i) {
        TFileObject& hit = items_[i];
        // Hits that already have facts are passed over, and the chunk is still marked done.
        if (!hit.FactsPending)
            continue;
        if (stop_.load(std::memory_order_relaxed))
            return; // the chunk stays not done: its readers read for themselves
        // Hits come folder by folder: each thread opens a folder about once.
        if (hit.FolderIndex != open.index) {
            CloseFolder(open.fd);
            open.index = hit.FolderIndex;
            const size_t f = static_cast<size_t>(hit.FolderIndex);
            open.fd = f < folders_.size() && !folders_[f].empty() ? OpenFolderPath(folders_[f]) : -1;
        }
        SetHitFacts(hit, ReadHitFacts(open.fd, hit.FileName(), time_));
    }
    // This pairs with the acquire load in Filled, so a reader that sees the flag also sees the
    // facts.
    done_[chunk].store(true, std::memory_order_release);
}

} // namespace vorlix
