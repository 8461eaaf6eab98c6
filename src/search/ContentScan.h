#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "search/Charset.h"
#include "search/ScanKernel.h"
#include "search/ScanProbe.h"
#include "search/TBaseSearch.h"

namespace vorlix {

struct ScanHit {
    int64_t start = -1;
    int64_t length = 0; // bytes of data the match covers (may differ from the pattern's)
};

// A compiled pattern under one case rule. Find is a pure function of the data, so
// a streaming caller can hand it consecutive windows of a file.
class ContentScanner {
public:
    // AVX2 is taken only where the processor has it.
    explicit ContentScanner(ScanKernel kernel = BestScanKernel());

    void Compile(std::string_view pattern, bool caseSensitive, Charset charset = Charset::Utf8);
    // False when the Windows-1252 spellings of the pattern are exactly its UTF-8
    // ones, so a second scan in that form would find nothing new.
    static bool NeedsWindows1252Form(std::string_view pattern, bool caseSensitive);
    bool Empty() const { return length_ == 0; }
    // How many bytes from a start position deciding a match there may read; a
    // streaming caller keeps Reach() - 1 bytes of overlap between windows.
    int64_t Reach() const { return reach_; }
    // First match starting in [from, to), reading no byte at or past end.
    ScanHit Find(const uint8_t* data, int64_t from, int64_t to, int64_t end) const;

private:
    ScanHit fastFind(const uint8_t* d, int64_t from, int64_t to, int64_t end) const;
    ScanHit slowFind(const uint8_t* d, int64_t from, int64_t to, int64_t end) const;
    int64_t findOddVariant(const uint8_t* d, int64_t from, int64_t end) const;
    void compileFolding();
    // Length of the case-insensitive match at s, or -1.
    int64_t matchAt(const uint8_t* d, int64_t s, int64_t end) const;
    ScanHit verifyFolded(const uint8_t* d, int64_t s, int64_t end) const;

    bool avx2_;
    std::vector<uint8_t> pattern_;
    int64_t length_ = 0;
    bool caseSensitive_ = true;
    int64_t reach_ = 0;
    ScanProbe probe_;
    // Case-insensitive only:
    std::vector<char32_t> folded_; // folded units of the pattern
    bool slowOnly_ = false;        // the fixed layout cannot be used at all
    // First two bytes of case variants whose length differs from the pattern
    // character's: where they occur, matches are found by the slow path.
    std::vector<std::pair<uint8_t, uint8_t>> oddPairs_;
    std::array<bool, 256> firstBytes_{}; // lead bytes a match can start with
};

struct TBaseSearch::Matcher : ContentScanner {
    using ContentScanner::ContentScanner;
};

} // namespace vorlix
