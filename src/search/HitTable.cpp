#include "search/HitTable.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>
#include <utility>

namespace vorlix {

namespace {

// Pages are made ready 2 MiB at a time (one call instead of 512 faults).
constexpr size_t kReadyStep = size_t{2} << 20;
constexpr size_t kFirstMap = kReadyStep;

size_t roundUp(size_t n, size_t step) { return (n + step - 1) / step * step; }

} // namespace

HitTable::HitTable(HitTable&& other) noexcept
    : data_(std::exchange(other.data_, nullptr))
    , size_(std::exchange(other.size_, 0))
    , ready_(std::exchange(other.ready_, 0))
    , mapped_(std::exchange(other.mapped_, 0))
{
}

HitTable& HitTable::operator=(HitTable&& other) noexcept
{
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        ready_ = std::exchange(other.ready_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

void HitTable::release()
{
    if (data_)
        ::munmap(data_, mapped_);
    data_ = nullptr;
    size_ = ready_ = mapped_ = 0;
}

void HitTable::reserve(size_t n)
{
    if (n > ready_)
        makeReady(n);
}

void HitTable::truncate(size_t n)
{
    if (n < size_)
        size_ = n;
}

void HitTable::makeReady(size_t n)
{
    const size_t bytes = roundUp(n * sizeof(TFileObject), kReadyStep);
    if (bytes > mapped_) {
        // Doubling the mapping: its pages cost nothing until they are written.
        const size_t want = std::max({bytes, mapped_ * 2, kFirstMap});
        void* p = data_ ? ::mremap(data_, mapped_, want, MREMAP_MAYMOVE)
                        : ::mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        data_ = static_cast<TFileObject*>(p);
        mapped_ = want;
    }
    // The step ahead is faulted in one call; a kernel without it faults page by page.
    const size_t from = ready_ * sizeof(TFileObject) / kReadyStep * kReadyStep;
#ifdef MADV_POPULATE_WRITE
    ::madvise(reinterpret_cast<char*>(data_) + from, bytes - from, MADV_POPULATE_WRITE);
#endif
    ready_ = bytes / sizeof(TFileObject);
}

} // namespace vorlix
