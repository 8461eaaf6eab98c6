#include "platform/Windows1252.h"
#include "search/TBaseSearch.h"

#include "search/ScanKernel.h"

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

using vorlix::BestScanKernel;
using vorlix::ScanKernel;
using vorlix::TBaseSearch;

namespace {

// All non-overlapping match offsets, FindFirst then FindNext until -1.
std::vector<int64_t> findAll(TBaseSearch& s, const std::string& data)
{
    s.SetBuffer(data.data(), int64_t(data.size()));
    std::vector<int64_t> found;
    for (int64_t at = s.FindFirst(); at != -1; at = s.FindNext())
        found.push_back(at);
    return found;
}

std::vector<int64_t> findAll(const std::string& pattern, const std::string& data, bool caseSensitive)
{
    TBaseSearch s;
    s.SetPattern(pattern);
    s.SetCaseSensitive(caseSensitive);
    return findAll(s, data);
}

using Offsets = std::vector<int64_t>;

} // namespace

TEST(TBaseSearch, ByteMatchesAndTheirOffsets)
{
    struct Case {
        const char* pattern;
        std::string data;
        Offsets cs, ci;
    };
    const Case cases[] = {
        {"abc", "xxabcxx", {2}, {2}},
        {"abc", "abxabc", {3}, {3}},
        {"a", "a", {0}, {0}},
        {"ab", "a", {}, {}},
        {"aa", "aaaa", {0, 2}, {0, 2}},
        {"aa", "aAaA", {}, {0, 2}},
        {"abc", "abc...abc", {0, 6}, {0, 6}},
        {"", "abc", {}, {}},
        {"abc", "", {}, {}},
        {"x", std::string("\0x\0", 3), {1}, {1}},
        {"ABC", "abcABCaBc", {3}, {0, 3, 6}},
        {"hello", std::string(100, 'a') + "HELLO" + std::string(100, 'b') + "hello", {205}, {100, 205}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findAll(c.pattern, c.data, true), c.cs) << c.pattern << " in " << c.data;
        EXPECT_EQ(findAll(c.pattern, c.data, false), c.ci) << c.pattern << " in " << c.data << " (ignoring case)";
    }
}

TEST(TBaseSearch, UnicodeCaseRules)
{
    struct Case {
        const char* pattern;
        const char* data;
        bool cs, ci; // found under each case rule
    };
    const Case cases[] = {
        {"Straße", "STRAßE", false, true},
        {"Straße", "straße", false, true},
        {"Straße", "Straße", true, true},
        {"straße", "STRASSE", false, true}, // full folding: ß is "ss"
        {"STRASSE", "die Straße", false, true},
        {"strasse", "STRA\u1E9EE", false, true}, // CAPITAL SHARP S
        {"Straße", "Strasse", false, true},
        {"stra", "Straße", false, true},
        {"sse", "Straße", false, true},  // ß and e, whole characters
        {"stras", "Straße", false, false}, // half of the ß
        {"file", "\uFB01le", false, true}, // ligature fi
        {"ﬁ", "FI", false, true},
        {"ärger", "ÄRGER", false, true},
        {"ÖL", "öl", false, true},
        {"Zwetschgenröster", "x ZWETSCHGENRÖSTER y", false, true},
        {"k", "\u212A", false, true},         // KELVIN SIGN, 3 bytes, folds to k
        {"\u212A", "xK", true, true},       // its canonical form is K
        {"Kiste", "\u212Aiste", true, true},
        {"süß", "\u017F\u00FC\u00DF", false, true}, // LONG S
        {"Maß", "MA\u1E9E", false, true},     // CAPITAL SHARP S, 3 bytes
        {"\u212Bngström", "ÅNGSTRÖM", false, true},
        {"ö", "o\u0308", true, true},          // NFC and NFD are one text
        {"o\u0308", "ö", true, true},
        {"Größe", "GRO\u0308SSE", false, true},
        {"Größe", "Gro\u0308ße", true, true},
        {"Gro", "Gro\u0308ße", false, false},  // the match would end inside the ö
        {"o", "xo\u0308", false, false},
        {"\xC3", "\xC3(", true, true},         // invalid bytes compare as bytes
        {"\xFF\xFE", "a\xFF\xFE", true, true},
        {"\xE4rger", "\xC4RGER", false, false}, // Latin-1 bytes are not letters here
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!findAll(c.pattern, c.data, true).empty(), c.cs) << c.pattern << " in " << c.data;
        EXPECT_EQ(!findAll(c.pattern, c.data, false).empty(), c.ci) << c.pattern << " in " << c.data << " (ci)";
    }
    // A variant of another length changes the length of the match, not its start.
    EXPECT_EQ(findAll("ks", "\u212A\u017Fks", false), (Offsets{0, 5}));
}

TEST(TBaseSearch, VariantOfAnotherLengthAtEveryOffsetOfALongBlock)
{
    // The scan works in blocks and windows and watches ahead for such variants;
    // sliding the match through a long block covers every edge of that.
    struct Case {
        const char* pattern;
        const char* inData;
    };
    const Case cases[] = {{"xs", "Xſ"}, {"sx", "ſX"}, {"maß", "MAẞ"}, {"kasse", "Kaſſe"}, {"pflaumenröster", "PFLAUMENRO\u0308STER"}};
    for (const Case& c : cases) {
        for (size_t at = 0; at < 300; ++at) {
            std::string data(400, '.');
            data.replace(at, 0, c.inData);
            // A lone variant before the match sends the scan down its slow path once.
            if (at > 40)
                data.replace(at / 3, 0, "ſKẞ");
            const int64_t expected = at > 40 ? int64_t(at + 8) : int64_t(at);
            EXPECT_EQ(findAll(c.pattern, data, false), Offsets{expected}) << c.pattern << " at " << at;
        }
    }
}

TEST(TBaseSearch, PatternAndCaseRuleCanChangeBetweenSearches)
{
    TBaseSearch s;
    const std::string data = "one Two three";
    s.SetPattern("two");
    s.SetCaseSensitive(true);
    EXPECT_EQ(findAll(s, data), Offsets{});
    s.SetCaseSensitive(false);
    EXPECT_EQ(findAll(s, data), Offsets{4});
    s.SetPattern("THREE");
    EXPECT_EQ(findAll(s, data), Offsets{8});
    s.ClearBuffer();
    EXPECT_EQ(s.FindFirst(), -1);
}

namespace {

// The meaning, written down directly: decode from the start position, bring each
// character into its canonical form (NFD, with full case folding where case does
// not count), compare; a byte that is not valid UTF-8 stands for itself, and a
// match does not end where a combining mark follows.
std::vector<char32_t> referenceUnits(const std::string& s, int32_t& i, bool fold, bool windows1252 = false)
{
    const int32_t start = i;
    UChar32 c;
    if (windows1252) {
        const auto decoded = vorlix::Windows1252ToUnicode(uint8_t(s[size_t(i++)]));
        c = decoded ? UChar32(*decoded) : -1;
    } else {
        U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, int32_t(s.size()), c);
    }
    if (c < 0) {
        i = start + 1;
        return {char32_t(0x110000 + uint8_t(s[start]))};
    }
    UErrorCode e = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(e);
    icu::UnicodeString u = nfd->normalize(icu::UnicodeString(c), e);
    if (fold)
        u = nfd->normalize(u.foldCase(), e);
    std::vector<char32_t> out;
    for (int32_t k = 0; k < u.length(); k = u.moveIndex32(k, 1))
        out.push_back(char32_t(u.char32At(k)));
    return out;
}

std::vector<int64_t> referenceFindAll(const std::string& pattern, const std::string& data, bool caseSensitive,
                                      bool windows1252 = false)
{
    const bool fold = !caseSensitive;
    std::vector<char32_t> want;
    for (int32_t i = 0; i < int32_t(pattern.size());) {
        const auto u = referenceUnits(pattern, i, fold);
        want.insert(want.end(), u.begin(), u.end());
    }
    std::vector<int64_t> found;
    if (want.empty())
        return found;
    for (int32_t s = 0; s < int32_t(data.size());) {
        int32_t i = s;
        std::vector<char32_t> got;
        while (got.size() < want.size() && i < int32_t(data.size())) {
            const auto u = referenceUnits(data, i, fold, windows1252);
            const size_t had = got.size();
            got.insert(got.end(), u.begin(), u.end());
            const size_t same = std::min(got.size(), want.size());
            if (!std::equal(got.begin() + ptrdiff_t(had), got.begin() + ptrdiff_t(same), want.begin() + ptrdiff_t(had)))
                break; // differs already: long patterns stay quick
        }
        bool match = got == want;
        if (match && i < int32_t(data.size())) {
            int32_t j = i;
            const auto next = referenceUnits(data, j, fold, windows1252);
            match = next[0] >= 0x110000 || u_getCombiningClass(UChar32(next[0])) == 0;
        }
        if (match) {
            found.push_back(s);
            s = i;
        } else {
            ++s;
        }
    }
    return found;
}

} // namespace

namespace {

// Both scan kernels, where the processor has both.
std::vector<std::unique_ptr<TBaseSearch>> bothKernels()
{
    std::vector<std::unique_ptr<TBaseSearch>> searchers;
    searchers.push_back(std::make_unique<TBaseSearch>(ScanKernel::Sse2));
    if (BestScanKernel() == ScanKernel::Avx2)
        searchers.push_back(std::make_unique<TBaseSearch>(ScanKernel::Avx2));
    return searchers;
}

// Each kernel finds exactly the expected offsets of pattern in data.
void ExpectEveryKernelFinds(const std::vector<std::unique_ptr<TBaseSearch>>& searchers, const std::string& pattern,
                            const std::string& data, bool caseSensitive, const std::vector<int64_t>& expected, int round)
{
    for (size_t k = 0; k < searchers.size(); ++k) {
        TBaseSearch& searcher = *searchers[k];
        searcher.SetPattern(pattern);
        searcher.SetCaseSensitive(caseSensitive);
        ASSERT_EQ(findAll(searcher, data), expected)
            << "round " << round << ", case-sensitive " << caseSensitive << ", AVX2 " << (k == 1) << ", «" << pattern
            << "» in «" << data << "»";
    }
}

} // namespace

TEST(TBaseSearch, AgreesWithReferenceOnRandomText)
{
    // Pieces that stress folding: case pairs of one and of different lengths,
    // decomposed letters, invalid and truncated sequences.
    const std::vector<std::string> pieces = {
        "a", "A", "s", "S", "k", "K", "e", "ß", "ẞ", "ſ", "\u212A", "ä", "Ä", "ö", "Ö", "o\u0308",
        "å", "Å", "\u212B", "é", "É", "Ω", "ω", "\u2126", "Σ", "σ", "ς", "д", "Д", " ", "x",
        "\xC3", "\xA4", "\xE2\x84", "\xFF", "\xF0\x9F\x98\x80", "\xED\xA0\x80", "\xC0\xAF", "\0",
        "ss", "SS", "\uFB01", "fi", "\u0130", "i\u0307", "\u0308", "\u1F80", "\u1F00\u03B9"};
    std::mt19937 rng(20240613);
    auto randomText = [&](size_t maxPieces) {
        std::string t;
        const size_t n = rng() % (maxPieces + 1);
        for (size_t i = 0; i < n; ++i)
            t += pieces[rng() % pieces.size()];
        return t;
    };
    const auto searchers = bothKernels();
    for (int round = 0; round < 4000; ++round) {
        // Long enough now and then for the vector loops, not only their tails.
        std::string data = randomText(round % 10 == 0 ? 300 : 30);
        std::string pattern;
        if (rng() % 2 && !data.empty()) {
            const size_t from = rng() % data.size();
            pattern = data.substr(from, 1 + rng() % 8); // may cut a character apart
        } else {
            pattern = randomText(4);
        }
        const bool caseSensitive = rng() % 3 == 0;
        const auto expected = referenceFindAll(pattern, data, caseSensitive);
        ExpectEveryKernelFinds(searchers, pattern, data, caseSensitive, expected, round);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

TEST(TBaseSearch, Windows1252FormAgreesWithReference)
{
    // The typed pattern stays UTF-8; the text is Windows-1252 bytes.
    const std::vector<std::string> patternPieces = {"s", "S", "ß", "ẞ", "ö", "Ö", "o\u0308", "ÿ", "Ÿ", "š", "€", "k", "x"};
    const std::vector<std::string> textPieces = {"s", "S", "\xDF", "\xF6", "\xD6", "o", "\xFF", "\x9F", "\x9A",
                                                 "\x8A", "\x80", "\x81", "k", "x", " ", "\xA8"};
    std::mt19937 rng(1252);
    auto make = [&](const std::vector<std::string>& pieces, size_t most) {
        std::string t;
        for (size_t i = 0, n = rng() % (most + 1); i < n; ++i)
            t += pieces[rng() % pieces.size()];
        return t;
    };
    const auto searchers = bothKernels();
    for (int round = 0; round < 3000; ++round) {
        const std::string data = make(textPieces, round % 10 == 0 ? 300 : 30);
        const std::string pattern = make(patternPieces, 4);
        const bool caseSensitive = rng() % 3 == 0;
        const auto expected = referenceFindAll(pattern, data, caseSensitive, true);
        for (auto& searcher : searchers) {
            searcher->SetCharset(vorlix::Charset::Windows1252);
            searcher->SetPattern(pattern);
            searcher->SetCaseSensitive(caseSensitive);
            ASSERT_EQ(findAll(*searcher, data), expected) << "round " << round << " «" << pattern << "»";
        }
    }
    // What the German text of an old editor looks like.
    const std::string text = "Die Gr\xF6\xDF" "e der Stra\xDF" "e ist gro\xDF.";
    TBaseSearch& s = *searchers.back();
    s.SetCaseSensitive(false);
    for (const auto& [pattern, at] : {std::pair{"STRASSE", 14}, std::pair{"größe", 4}, std::pair{"GROSS.", 25}}) {
        s.SetPattern(pattern);
        EXPECT_EQ(findAll(s, text), (Offsets{at})) << pattern;
    }
}

// Patterns of hundreds of bytes whose letters have spellings of other lengths
// (ſ, the Kelvin sign, ß for "ss", ligatures, decomposed umlauts) are found by
// an anchor near their start; copies in the text spelled every which way.
TEST(TBaseSearch, LongPatternsAgreeWithReference)
{
    const std::vector<std::vector<std::string>> spellings = {
        {"s", "S", "ſ"}, {"k", "K", "\u212A"}, {"ß", "ẞ", "ss", "SS", "sS"}, {"ä", "Ä", "a\u0308", "A\u0308"},
        {"ö", "Ö", "o\u0308"}, {"fi", "\uFB01", "FI"}, {"st", "\uFB06", "ST"}, {"e", "E"}, {"r", "R"},
        {" "}, {"x", "X"}, {"n"}, {"d", "D"}};
    std::mt19937 rng(4711);
    auto group = [&] { return rng() % spellings.size(); };
    const auto searchers = bothKernels();
    for (int round = 0; round < 24; ++round) {
        std::vector<size_t> letters;
        std::string pattern;
        while (pattern.size() < 300) {
            letters.push_back(group());
            pattern += spellings[letters.back()][0];
        }
        auto copy = [&](bool spoil) {
            std::string t;
            for (size_t i = 0; i < letters.size(); ++i) {
                const auto& ways = spellings[letters[i]];
                t += spoil && i + 3 == letters.size() ? "#" : ways[rng() % ways.size()];
            }
            return t;
        };
        auto filler = [&] {
            std::string t;
            for (int i = rng() % 40; i > 0; --i) {
                const auto& ways = spellings[group()];
                t += ways[rng() % ways.size()];
            }
            return t;
        };
        const std::string data = filler() + copy(false) + filler() + copy(true) + copy(false) + filler() + pattern;
        const bool caseSensitive = round % 3 == 0;
        const auto expected = referenceFindAll(pattern, data, caseSensitive);
        ASSERT_FALSE(expected.empty()); // the pattern itself is at the end
        ExpectEveryKernelFinds(searchers, pattern, data, caseSensitive, expected, round);
        if (testing::Test::HasFatalFailure())
            return;
    }
}
