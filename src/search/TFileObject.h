#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/FileTime.h"

namespace vorlix {

// A fixed-capacity text kept inside a hit, so that preparing a row allocates nothing.
// Longer texts are cut; an empty text means "not built yet".
template <size_t N>
class ShortText {
public:
    void Set(std::string_view s)
    {
        const size_t n = s.size() < N ? s.size() : N;
        std::memcpy(buf_, s.data(), n);
        if (n < N)
            std::memset(buf_ + n, 0, N - n);
    }
    std::string_view View() const { return {buf_, strnlen(buf_, N)}; }
    bool Empty() const { return buf_[0] == '\0'; }

private:
    char buf_[N] = {};
};

// One hit. Its name lives in the store's name arena, which keeps it in place.
struct TFileObject {
    DateValue FileDate = 0;   // local last-write time, 0 = no usable date
    int64_t FileSize = 0;
    uint32_t FileAttributes = 0;
    int32_t FolderIndex = 0;
    const char* NameData = nullptr;
    uint16_t NameLength = 0;
    ShortText<16> DateText;  // "dd.mm.yyyy hh:mm" or "unbekannt"
    ShortText<26> SizeText;  // built on first display
    ShortText<8> AttrText;   // built on first display
    // 1 + the number of the hit's place in the store's table of places; 0 = none
    // (no text was searched). Fills what would be padding: a hit stays 88 bytes.
    uint32_t PlaceIndex = 0;

    std::string_view FileName() const { return {NameData, NameLength}; }
};

static_assert(sizeof(TFileObject) <= 88, "a hit grows with every file found");

} // namespace vorlix
