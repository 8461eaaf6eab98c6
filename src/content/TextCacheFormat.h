#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content/TextCache.h"

namespace vorlix {

// How an entry of the TextCache lies in its file: the text of its segments from
// byte 0 on, then the table (key, status, segments), then a trailer of fixed
// size at the very end: magic, version, a word kept 0, the table's offset and
// length, and a checksum of the table. Numbers are little-endian.
class TextCacheFormat {
public:
    static constexpr std::string_view kMagic = "vorlixTC";
    static constexpr uint32_t kVersion = 1;
    static constexpr size_t kTrailerSize = 40;
    static constexpr size_t kVersionAt = 8; // in the trailer
    static constexpr int64_t kTableLimit = int64_t(16) << 20;

    // The entry's name: device and inode in hex, "803-1a2b".
    static std::string EntryName(const TextCacheKey& key);
    static bool IsEntryName(std::string_view name);

    // The table and trailer that follow a text of textLength bytes.
    static std::string Encode(const TextCacheKey& key, const std::vector<TextSegment>& segments,
                              ExtractStatus status, int64_t textLength);

    struct Trailer {
        int64_t tableOffset = 0, tableLength = 0;
        uint64_t checksum = 0;
    };
    // The trailer of a file of fileSize bytes (its last kTrailerSize bytes);
    // false when it is none of this format and version, or its table does not
    // lie right before it.
    static bool ReadTrailer(std::string_view bytes, int64_t fileSize, Trailer& trailer);
    // The table the trailer points to: false when its checksum or key differ,
    // or it is damaged, or a segment lies outside the text.
    static bool ReadTable(std::string_view table, const Trailer& trailer, const TextCacheKey& key,
                          std::vector<TextSegment>& segments, ExtractStatus& status);
};

} // namespace vorlix
