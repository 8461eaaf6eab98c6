#pragma once
#include <cstdint>
#include <string_view>

#include "platform/FileTime.h"

namespace vorlix {

// One hit. Its name lives in the store's name arena, which keeps it in place.
// The texts of its columns are built when they are shown, not kept: a million
// hits cost their facts and their names, nothing more.
struct TFileObject {
    // The time the store keeps (Tmfs::HitTime: the last write, or the time the
    // search looked at) in UTC; turned into local time only when shown, so that
    // reading a million of them takes no time zone lookup. 0 = none.
    FileTime FileDate = 0;
    int64_t FileSize = 0;
    uint32_t FileAttributes = 0;
    int32_t FolderIndex = 0;
    const char* NameData = nullptr;
    uint16_t NameLength = 0;
    // Size, date and attributes are still to be read (Tmfs::FillFacts); until
    // then the three fields above hold nothing.
    bool FactsPending = false;
    // 1 + the number of the hit's place in the store's table of places; 0 = none
    // (no text was searched).
    uint32_t PlaceIndex = 0;

    std::string_view FileName() const { return {NameData, NameLength}; }
};

static_assert(sizeof(TFileObject) <= 40, "a hit grows with every file found");

} // namespace vorlix
