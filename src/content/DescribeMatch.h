#pragma once
#include <cstdint>

#include "content/MatchPlace.h"
#include "content/TextEncoding.h"

namespace vorlix {

// The place of a match of length bytes at offset of an open file of size bytes
// in the given encoding: its line, counted by reading the bytes before it again,
// and the line's text around it in UTF-8, cut at character boundaries so that
// the match stays in view. Control characters show as their pictures (U+2400 +
// the code, DEL as U+2421), a tab as a space, C1 controls and what cannot be
// decoded as U+FFFD.
MatchPlace DescribeMatch(int fd, int64_t size, TextEncoding encoding, int64_t offset, int64_t length);

} // namespace vorlix
