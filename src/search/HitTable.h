#pragma once
#include <cstddef>

#include "search/TFileObject.h"

namespace vorlix {

// The hits of a store, one after the other in one block of memory that grows by
// remapping its pages: growth copies nothing and never holds the list twice, and
// the pages ahead are made ready in large steps, not one fault per page.
class HitTable {
public:
    HitTable() = default;
    ~HitTable() { release(); }
    HitTable(HitTable&& other) noexcept;
    HitTable& operator=(HitTable&& other) noexcept;
    HitTable(const HitTable&) = delete;
    HitTable& operator=(const HitTable&) = delete;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    TFileObject& operator[](size_t i) { return data_[i]; }
    const TFileObject& operator[](size_t i) const { return data_[i]; }
    TFileObject* begin() { return data_; }
    TFileObject* end() { return data_ + size_; }
    const TFileObject* begin() const { return data_; }
    const TFileObject* end() const { return data_ + size_; }

    void push_back(const TFileObject& hit)
    {
        if (size_ == ready_)
            makeReady(size_ + 1);
        data_[size_++] = hit;
    }
    // Room for n hits without growing.
    void reserve(size_t n);
    // Cuts the list to n hits (n not above size).
    void truncate(size_t n);
    // Keeps the memory for hits to come.
    void clear() { size_ = 0; }
    // Gives the memory back.
    void release();

private:
    void makeReady(size_t n);

    TFileObject* data_ = nullptr;
    size_t size_ = 0;
    size_t ready_ = 0;    // hits whose pages are made ready
    size_t mapped_ = 0;   // bytes mapped
};

} // namespace vorlix
