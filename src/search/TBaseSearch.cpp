/*
 * Keeps the pattern, case rule and charset of a content search, and compiles them lazily into a
 * shared ContentScanner on the first find after any of them changed. FindFirst resets Position to
 * the block's start. FindNext scans from Position and moves it just past each match, so matches
 * never overlap.
 */
#include "search/TBaseSearch.h"

#include "search/ContentScan.h"

namespace vorlix {

TBaseSearch::TBaseSearch(ScanKernel kernel)
    : kernel_(kernel)
{
}

TBaseSearch::~TBaseSearch() { ClearBuffer(); }

void TBaseSearch::SetPattern(const std::string& pattern)
{
    // An unchanged value returns early, so the compiled scanner stays valid. Any real change only
    // marks the tables stale for matcher().
    if (pattern == Pattern_)
        return;
    Pattern_ = pattern;
    TablesValid = false;
}

void TBaseSearch::SetCaseSensitive(bool value)
{
    if (value == CaseSensitive_)
        return;
    CaseSensitive_ = value;
    TablesValid = false;
}

void TBaseSearch::SetCharset(Charset value)
{
    if (value == Charset_)
        return;
    Charset_ = value;
    TablesValid = false;
}

void TBaseSearch::SetBuffer(const char* start, int64_t length)
{
    // A null start or a length of zero or less leaves no block, and every find then returns -1.
    ClearBuffer();
    if (start && length > 0) {
        BufferStart = start;
        BufferLength = length;
    }
}

void TBaseSearch::ClearBuffer()
{
    BufferStart = nullptr;
    BufferLength = 0;
    Position = 0;
}

const ContentScanner& TBaseSearch::matcher()
{
    if (!TablesValid) {
        matcher_ = ContentScanner::Shared(Pattern_, CaseSensitive_, Charset_, kernel_);
        TablesValid = true;
    }
    return *matcher_;
}

int64_t TBaseSearch::FindFirst()
{
    Position = 0;
    // The qualified call runs this class's FindNext, not a subclass override.
    return TBaseSearch::FindNext();
}

int64_t TBaseSearch::FindNext()
{
    const ContentScanner& m = matcher();
    if (!BufferStart || m.Empty() || Position >= BufferLength) {
        // Position is moved to the end, so further FindNext calls also return -1 without scanning.
        Position = BufferLength;
        return -1;
    }
    const ScanHit hit = m.Find(reinterpret_cast<const uint8_t*>(BufferStart), Position, BufferLength, BufferLength);
    if (hit.start < 0) {
        Position = BufferLength;
        return -1;
    }
    // The next scan begins after the match. For example, "aa" in "aaaa" is found at 0 and 2, never
    // at 1.
    Position = hit.start + hit.length;
    return hit.start;
}

} // namespace vorlix
