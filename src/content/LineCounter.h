#pragma once
#include <cstddef>
#include <cstdint>

#include "content/TextEncoding.h"

namespace vorlix {

// Counts the line breaks of a file's text fed in windows of any size from start
// on (the start of the file, or of a piece of it): every LF, every CR LF and
// every lone CR is one (in units for UTF-16).
class LineCounter {
public:
    explicit LineCounter(TextEncoding encoding = TextEncoding::Utf8) { Reset(encoding); }
    void Reset(TextEncoding encoding, int64_t start = 0);

    // The next bytes of the file, from End() on (whole units for UTF-16).
    void Feed(const uint8_t* data, size_t length);
    int64_t End() const { return end_; }
    // Line breaks from the start to End(); a CR at End() - 1 counts as one
    // unless nextIsLf (the unit at End() is an LF, which is counted past End()).
    uint64_t Breaks(bool nextIsLf = false) const { return breaks_ + (pendingCr_ && !nextIsLf ? 1 : 0); }
    bool EndsWithCr() const { return pendingCr_; }
    // Where the line that goes on at End() begins; the start when no break was fed.
    int64_t LineStart() const { return lineStart_; }

private:
    void feed8(const uint8_t* p, size_t n);
    void feed16(const uint8_t* p, size_t n);

    TextEncoding encoding_ = TextEncoding::Utf8;
    int64_t end_ = 0;
    uint64_t breaks_ = 0;
    int64_t lineStart_ = 0;
    bool pendingCr_ = false; // the last byte fed was a CR: an LF may follow
};

} // namespace vorlix
