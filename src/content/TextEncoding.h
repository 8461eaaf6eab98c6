#pragma once
#include <cstddef>
#include <cstdint>

namespace vorlix {

// How the bytes of a file spell its text. An 8-bit file is read as UTF-8, and
// as Windows-1252 where it is not valid UTF-8; a match says which of the two.
enum class TextEncoding : uint8_t { Utf8, Windows1252, Utf16Le, Utf16Be };

inline bool IsUtf16(TextEncoding e) { return e == TextEncoding::Utf16Le || e == TextEncoding::Utf16Be; }

struct DetectedEncoding {
    TextEncoding encoding = TextEncoding::Utf8;
    uint8_t bom = 0; // bytes of the byte-order mark at the start
};

// How much of the start of a file DetectEncoding needs to see.
constexpr size_t kSniffBytes = 4096;

// The encoding of a file from its first bytes (the whole file when shorter than
// kSniffBytes): a UTF-8 or UTF-16 byte-order mark; else UTF-16 without a mark
// only where the block leaves no doubt (see the rule in the source); else 8-bit.
DetectedEncoding DetectEncoding(const uint8_t* start, size_t length);

} // namespace vorlix
