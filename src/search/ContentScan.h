#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/CaseFold.h"
#include "search/Charset.h"
#include "search/ScanKernel.h"
#include "search/ScanProbe.h"

namespace vorlix {

struct ScanHit {
    int64_t start = -1;
    int64_t length = 0; // bytes of data the match covers (may differ from the pattern's)
};

// A compiled pattern under one case rule and charset. Texts compare in their
// canonical form (NFD; without the case rule also fully case-folded), one whole
// character at each end of a match. The pattern compiles into the byte spellings
// it can take: one fixed layout that a vector probe finds, and the first bytes of
// the spellings of another length, around which a slower path looks. A long
// pattern with such spellings is probed by a stretch near its start instead,
// which every match spells in the fixed layout.
// Find is a pure function of the data (a compiled scanner is shared between
// threads), so a streaming caller can hand it consecutive windows of a file.
class ContentScanner {
public:
    // AVX2 is taken only where the processor has it.
    explicit ContentScanner(ScanKernel kernel = BestScanKernel());

    void Compile(std::string_view pattern, bool caseSensitive, Charset charset = Charset::Utf8);
    // The pattern compiled, shared with the searchers that asked for the same
    // lately: the threads of one search compile a long pattern once, not each.
    static std::shared_ptr<const ContentScanner> Shared(std::string_view pattern, bool caseSensitive,
                                                        Charset charset, ScanKernel kernel);
    // Compiled for Windows-1252: false when its spellings of the pattern are
    // exactly the UTF-8 ones, so a second scan in that form would find nothing new.
    bool AddsToUtf8Form() const;
    bool Empty() const { return length_ == 0; }
    // How many bytes from a start position deciding a match there may read; a
    // streaming caller keeps Reach() - 1 bytes of overlap between windows.
    int64_t Reach() const { return reach_; }
    // The fewest bytes, and the fewest code points, a match takes: a shorter
    // text holds none.
    int64_t Shortest() const { return shortest_; }
    int64_t FewestCodePoints() const { return fewestCodePoints_; }
    // First match starting in [from, to), reading no byte at or past end.
    ScanHit Find(const uint8_t* data, int64_t from, int64_t to, int64_t end) const;

private:
    // Makes bytes [from, to) of the fixed layout the anchor; the characters before
    // them take shortestBefore to longestBefore bytes in a match.
    void anchor(int64_t from, int64_t to, int64_t shortestBefore, int64_t longestBefore,
                const std::vector<ByteHull>& sets, const std::vector<int64_t>& unitOf);
    ScanHit anchoredFind(const uint8_t* d, int64_t from, int64_t to, int64_t end) const;
    bool anchorAt(const uint8_t* d, int64_t v) const;
    ScanHit fastFind(const uint8_t* d, int64_t from, int64_t to, int64_t end) const;
    ScanHit slowFind(const uint8_t* d, int64_t from, int64_t to, int64_t end) const;
    int64_t findOddVariant(const uint8_t* d, int64_t from, int64_t end) const;
    // Length of the match at s, or -1.
    int64_t matchAt(const uint8_t* d, int64_t s, int64_t end) const;
    ScanHit verify(const uint8_t* d, int64_t s, int64_t end) const;
    // The character at p and its length in bytes, as the charset spells it.
    casefold::Decoded decode(const uint8_t* p, const uint8_t* end) const;
    // A match ends before a combining mark only where the mark is its own.
    bool endsWholeCharacter(const uint8_t* d, int64_t p, int64_t end) const;

    bool avx2_;
    Charset charset_ = Charset::Utf8;
    bool caseSensitive_ = true;
    bool never_ = false;           // the pattern cannot be spelled in this charset
    std::vector<uint8_t> pattern_; // the fixed layout: one spelling of every character
    int64_t length_ = 0;
    int64_t reach_ = 0;
    int64_t shortest_ = 0, fewestCodePoints_ = 0;
    ScanProbe probe_;
    std::vector<char32_t> canonical_; // the pattern's canonical units, what every match spells
    bool onlyFixed_ = false;          // no spelling but the fixed layout: a byte compare decides
    bool onlyAscii_ = true;           // every spelling is ASCII
    bool slowOnly_ = false;           // the fixed layout cannot be used at all
    // First two bytes of spellings whose length differs from the fixed layout's:
    // where they occur, matches are found by the slow path.
    std::vector<std::pair<uint8_t, uint8_t>> oddPairs_;
    // Spellings of one byte that is no ASCII, for a longer stretch (ß in
    // Windows-1252 for "ss"): watched for alone.
    std::vector<uint8_t> oddBytes_;
    std::array<bool, 256> firstBytes_{}; // bytes a match can start with
    // A long pattern with spellings of another length is found by an anchor: the
    // bytes [anchorFrom_, anchorTo_) of its fixed layout, which every match spells
    // with these sets, from before_ bytes earlier to after_ bytes later than there.
    bool anchored_ = false;
    int64_t anchorFrom_ = 0, anchorTo_ = 0, before_ = 0, after_ = 0;
    std::vector<ByteHull> anchorSets_;
};

} // namespace vorlix
