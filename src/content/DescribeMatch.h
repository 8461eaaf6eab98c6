#pragma once
#include <cstdint>

#include "content/MatchPlace.h"
#include "content/TextEncoding.h"

namespace vorlix {

class LineCounter;

// What a caller holds of a file: its bytes [base, base + length), and the lines
// counted up to some offset, when it has counted them: from the start of the
// file, or from a piece's start, and then the line of the place is counted from
// there (the caller adds the pieces before).
struct KnownBytes {
    const uint8_t* data = nullptr;
    int64_t base = 0;
    int64_t length = 0;
    const LineCounter* linesBefore = nullptr;
    int64_t origin = 0; // where the text begins in fd: a segment of a larger file
};

// The place of a match of length bytes at offset of an open file of size bytes
// in the given encoding: its line, counted by reading the bytes before it again,
// and the line's text around it in UTF-8, cut at character boundaries so that
// the match stays in view. Control characters show as their pictures (U+2400 +
// the code, DEL as U+2421), a tab as a space, C1 controls and what cannot be
// decoded as U+FFFD. What the caller holds of the file is not read again.
MatchPlace DescribeMatch(int fd, int64_t size, TextEncoding encoding, int64_t offset, int64_t length,
                         const KnownBytes& known = {});

} // namespace vorlix
