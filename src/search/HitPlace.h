#pragma once
#include <cstdint>
#include <string_view>

namespace vorlix {

// Where the first match of a hit lies, as the store keeps it: the text lives in
// the store's arena, so a place is a few numbers and a pointer.
struct HitPlace {
    int64_t offset = -1;       // first byte of the match in the file
    int32_t length = 0;        // bytes of the file the match covers
    uint32_t line = 0;         // 1-based
    const char* textData = nullptr;
    uint16_t textLength = 0;
    uint16_t textStart = 0, matchLength = 0; // the match inside the text
    bool inDocument = false; // offset and line count in the text of a document (see MatchPlace)
    uint16_t whereLength = 0;
    const char* whereData = nullptr;

    std::string_view Text() const { return {textData, textLength}; }
    std::string_view Where() const { return {whereData, whereLength}; }
};

} // namespace vorlix
