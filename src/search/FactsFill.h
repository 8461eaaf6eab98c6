#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/FindData.h"
#include "search/HitTable.h"
#include "search/TFileObject.h"
#include "search/myFFRecr.h"

namespace vorlix {

// What a hit shows of its file: taken at the walk, by a fill, or read on the spot.
struct HitFacts {
    FileTime date = 0; // the time the store keeps (Tmfs::HitTime), UTC; 0 = none
    int64_t size = 0;
    uint32_t attributes = 0;
};

// The facts of a listed entry (a stat on first use), with its time of the kind
// given: 0 for a birth the file system does not keep.
HitFacts FactsOfEntry(const FindData& entry, DateKind time = DateKind::Modified);
// The facts of name below the open folder folderFd (-1: none, all zero), as the
// walk would have taken them: links followed, a dangling link's own.
HitFacts ReadHitFacts(int folderFd, std::string_view name, DateKind time = DateKind::Modified);
// The same with the folder given by its text (of any length).
HitFacts ReadHitFacts(const std::string& folder, std::string_view name, DateKind time = DateKind::Modified);
void SetHitFacts(TFileObject& hit, const HitFacts& facts);

// Reads the facts of the hits a walk left pending, on threads of its own, a
// chunk of hits at a time in the list's order. The hits of a chunk belong to
// the fill until Filled says it is done; then a reader may take them. Nobody
// adds, moves or removes a hit, nor changes the folder table, until Wait or
// Stop has returned.
class FactsFill {
public:
    // time: which time of a file the hits keep.
    FactsFill(HitTable& items, const std::vector<std::string>& folders, int threads, DateKind time = DateKind::Modified);
    ~FactsFill();
    FactsFill(const FactsFill&) = delete;
    FactsFill& operator=(const FactsFill&) = delete;

    bool Filled(size_t index) const
    {
        const size_t chunk = index / kChunk;
        return chunk >= chunks_ || done_[chunk].load(std::memory_order_acquire);
    }
    // Fills the rest on the calling thread too; returns once every hit has its facts.
    void Wait();
    // Stops at the next hit; the hits not reached stay pending.
    void Stop();

private:
    static constexpr size_t kChunk = 1024;
    struct Folder {
        int index = -1;
        int fd = -1;
    };

    void work();
    void fill(size_t chunk, Folder& open);
    void join();

    HitTable& items_;
    const std::vector<std::string>& folders_;
    DateKind time_;
    size_t chunks_;
    std::unique_ptr<std::atomic<bool>[]> done_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

} // namespace vorlix
