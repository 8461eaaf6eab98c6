#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content/TextCache.h"

namespace vorlix {

// How an entry of the TextCache lies in its file: the text of its segments from
// byte 0 on, then the table (key, status, sums, segments), then a trailer of
// fixed size at the very end: magic, version, a word kept 0, the table's offset
// and length, and a sum of the table. Numbers are little-endian.
class TextCacheFormat {
public:
    static constexpr std::string_view kMagic = "vorlixTC";
    static constexpr uint32_t kVersion = 2; // 2: the sums of the text and of the document
    static constexpr size_t kTrailerSize = 40;
    static constexpr size_t kVersionAt = 8; // in the trailer
    static constexpr int64_t kTableLimit = int64_t(16) << 20;

    // A 64-bit sum of a stream of bytes in four lanes of XXH64's round (not
    // its exact value): several GB/s, so that every byte of a text can be
    // checked on each read. A changed byte changes it but for a chance of 2^-64;
    // it is no defence against forgery, which the private folder keeps out.
    class Sum {
    public:
        void Add(const void* data, size_t length);
        uint64_t Value() const;

    private:
        void stripe(const unsigned char* bytes);
        uint64_t lanes_[4] = {0x60EA27EEADC0B5D6ull, 0xC2B2AE3D27D4EB4Full, 0, 0x61C8864E7A143579ull};
        unsigned char tail_[32] = {};
        size_t tailLength_ = 0;
        uint64_t total_ = 0;
    };

    // What an entry says beside its text and segments.
    struct Facts {
        ExtractStatus status = ExtractStatus::Ok;
        uint64_t textSum = 0; // of the text, bytes 0 up to the table
        // Where the file's times could not tell a later change (see
        // TextCache::kSettleNs): the sum of the document's bytes the text came from.
        bool documentSummed = false;
        uint64_t documentSum = 0;
    };

    // The entry's name: device and inode in hex, "803-1a2b".
    static std::string EntryName(const TextCacheKey& key);
    static bool IsEntryName(std::string_view name);

    // The table and trailer that follow a text of textLength bytes.
    static std::string Encode(const TextCacheKey& key, const std::vector<TextSegment>& segments, const Facts& facts,
                              int64_t textLength);

    struct Trailer {
        int64_t tableOffset = 0, tableLength = 0;
        uint64_t checksum = 0;
    };
    // The trailer of a file of fileSize bytes (its last kTrailerSize bytes);
    // false when it is none of this format and version, or its table does not
    // lie right before it.
    static bool ReadTrailer(std::string_view bytes, int64_t fileSize, Trailer& trailer);
    // The table the trailer points to: false when its sum or key differ, or it
    // is damaged, or a segment lies outside the text.
    static bool ReadTable(std::string_view table, const Trailer& trailer, const TextCacheKey& key,
                          std::vector<TextSegment>& segments, Facts& facts);
};

} // namespace vorlix
