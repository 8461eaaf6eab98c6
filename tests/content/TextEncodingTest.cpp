// Telling a file's encoding from its first block, decoding UTF-16 window by
// window, and checking UTF-8 in pieces.
#include "content/TextEncoding.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "content/Utf16Decoder.h"
#include "content/Utf8Validator.h"

using namespace vorlix;

namespace {

// Gives the string's own bytes as uint8_t without copying; the pointer is only good while s lives
// and is unchanged.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Runs detection on the whole string, as if it were a file's first block.
DetectedEncoding Detect(const std::string& s) { return DetectEncoding(Bytes(s), s.size()); }

// Latin-1 text (no character past U+00FF) in UTF-16.
std::string Utf16(const std::string& latin1, bool bigEndian)
{
    // Each char becomes one 16-bit unit whose high byte is zero. "Hi" gives H,0,i,0 in little
    // endian and 0,H,0,i in big endian. Only characters up to U+00FF fit this way.
    std::string out;
    for (char c : latin1) {
        out += bigEndian ? '\0' : c;
        out += bigEndian ? c : '\0';
    }
    return out;
}

} // namespace

// bom is the length in bytes of the mark the detector found, 0 when there is none. Every input
// that is not clearly UTF-16 falls back to Utf8, even Windows-1252 bytes and a UTF-32 mark.
TEST(TextEncoding, MarksAndReliableUtf16WithoutMark)
{
    const std::string latin = "Die Gr\xF6\xDF" "e der Stra\xDF" "e ist gro\xDF.\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        TextEncoding encoding;
        int bom;
    };
    // The NUL, lone-surrogate and short cases show that zero bytes alone do not make UTF-16. A NUL
    // unit, a bad surrogate or too little text rules it out.
    const Case cases[] = {
        {"UTF-8", "Die Größe", TextEncoding::Utf8, 0},
        {"UTF-8 mark", "\xEF\xBB\xBF" "Die Größe", TextEncoding::Utf8, 3},
        {"UTF-16 LE mark", "\xFF\xFE" + Utf16(latin, false), TextEncoding::Utf16Le, 2},
        {"UTF-16 BE mark", "\xFE\xFF" + Utf16(latin, true), TextEncoding::Utf16Be, 2},
        {"UTF-16 LE", Utf16(latin, false), TextEncoding::Utf16Le, 0},
        {"UTF-16 BE", Utf16(latin, true), TextEncoding::Utf16Be, 0},
        {"UTF-16 LE, one non-Latin character", Utf16("Preis: ", false) + "\xAC\x20" + Utf16(" 5,00", false),
         TextEncoding::Utf16Le, 0},
        {"UTF-32 LE mark is no UTF-16", std::string("\xFF\xFE\0\0T\0\0\0", 8), TextEncoding::Utf8, 0},
        {"Windows-1252", latin, TextEncoding::Utf8, 0},
        {"too short to tell", Utf16("Hi", false), TextEncoding::Utf8, 0},
        {"a NUL character", Utf16(std::string("Name\0Wert", 9), false), TextEncoding::Utf8, 0},
        {"Latin-1 with NULs between fields",
         std::string("Gr\xF6\xDF" "e\0\0\0Wert\0\0\0\0Stra\xDF" "e\0Name\0\0\0", 30), TextEncoding::Utf8, 0},
        {"Latin-1 with a NUL after each word",
         std::string("Die\0Gr\xF6\xDF" "e\0der\0Stra\xDF" "e\0ist\0gro\xDF\0", 31), TextEncoding::Utf8, 0},
        {"lone low surrogate", Utf16("Text", false) + std::string("\x00\xDC", 2) + Utf16("Text", false), TextEncoding::Utf8, 0},
    };
    for (const Case& c : cases) {
        const DetectedEncoding d = Detect(c.bytes);
        EXPECT_EQ(d.encoding, c.encoding) << c.what;
        EXPECT_EQ(d.bom, c.bom) << c.what;
    }
}

// Random and mostly-zero blocks must never pass as UTF-16, however many zero bytes fall where
// UTF-16 high bytes would be.
TEST(TextEncoding, BinaryIsNeverUtf16)
{
    // Fixed seed, so a failing block can be found again.
    std::mt19937 random(4711);
    for (int n = 0; n < 200; ++n) {
        std::string block(kSniffBytes, '\0');
        for (char& c : block)
            c = char(random());
        // On odd rounds each byte is zeroed with chance 3 in 4, since random() % 4 is nonzero
        // three times in four.
        if (n % 2) // sparse data: mostly zero, as in many binary formats
            for (size_t i = 0; i < block.size(); ++i)
                if (random() % 4)
                    block[i] = '\0';
        EXPECT_EQ(Detect(block).encoding, TextEncoding::Utf8) << n;
    }
}

// The decoder is const and reused for every split, so it keeps no state between calls. The caller
// carries leftovers by passing the unused bytes again.
TEST(Utf16Decoder, WholeCharactersAcrossWindowsAndUnpairedSurrogates)
{
    // "a", U+1F600 (D83D DE00), "ö", an unpaired high and low surrogate, "z".
    const std::string le("a\0\x3D\xD8\x00\xDE\xF6\0\x3D\xD8" "b\0\x00\xDC" "z\0", 16);
    // Each unpaired surrogate comes out as the same three replacement bytes.
    const std::string whole = "a\xF0\x9F\x98\x80ö\xEF\xBF\xBD" "b\xEF\xBF\xBDz";
    const Utf16Decoder decoder(false);
    for (size_t split = 0; split <= le.size(); ++split) {
        std::string out;
        // With final false the decoder may hold back an odd byte and a high surrogate whose
        // partner may follow.
        const size_t used = decoder.Decode(Bytes(le), split, false, out);
        // used stays even and at most 3 bytes short of split: one odd byte plus one held-back
        // two-byte unit.
        EXPECT_EQ(used % 2, 0u);
        EXPECT_TRUE(used == split || used + 1 == split || used + 2 == split || used + 3 == split) << split;
        // The rest starts at used, so held-back bytes are decoded again together with the
        // remainder.
        decoder.Decode(Bytes(le) + used, le.size() - used, true, out);
        EXPECT_EQ(out, whole) << "split at " << split;
    }
    // Back from the UTF-8 to the units: the emoji's bytes all lie at its pair.
    EXPECT_EQ(decoder.RawOffsetOf(Bytes(le), le.size(), true, 0), 0u);
    // UTF-8 offset 3 lies inside the emoji's four bytes (offsets 1 to 4), so it maps to raw offset
    // 2, where the emoji's surrogate pair begins.
    EXPECT_EQ(decoder.RawOffsetOf(Bytes(le), le.size(), true, 3), 2u);
    // Offset 5 is the start of "ö"; the 2 bytes of "a" and the 4 of the pair put it at raw offset
    // 6.
    EXPECT_EQ(decoder.RawOffsetOf(Bytes(le), le.size(), true, 5), 6u);
    EXPECT_EQ(decoder.RawOffsetOf(Bytes(le), le.size(), true, whole.size()), le.size());
    // Big endian and an odd last byte, which the end leaves out.
    std::string out;
    // With final true all 7 bytes count as used, but the last odd byte adds nothing to the output.
    EXPECT_EQ(Utf16Decoder(true).Decode(Bytes(std::string("\0G\0r\0\xF6\x01", 7)), 7, true, out), 7u);
    EXPECT_EQ(out, "Grö");
}

// Validity is only known at Finish: the cut-short case is fine to Feed and fails only when no more
// bytes can come.
TEST(Utf8Validator, WellFormedInAnyPieces)
{
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"Größe 𝄞 €", true},
        {"Gr\xF6\xDF" "e", false},             // Windows-1252
        {"\xC0\xAF", false},                     // overlong
        {"\xED\xA0\x80", false},                 // surrogate
        {"\xF4\x90\x80\x80", false},             // past U+10FFFF
        {"ab\xE2\x82", false},                   // cut short at the end
        {"\x80", false},                         // a continuation byte alone
        {"\xEF\xBB\xBF" "plain ASCII and more of it", true},
    };
    for (const Case& c : cases) {
        // Splits run from 0 to the full size, so an empty first or second piece is tested too, and
        // every multibyte sequence is cut at each of its bytes.
        for (size_t split = 0; split <= c.text.size(); ++split) {
            Utf8Validator check;
            check.Feed(Bytes(c.text), split);
            check.Feed(Bytes(c.text) + split, c.text.size() - split);
            EXPECT_EQ(check.Finish(), c.valid) << c.text << " split at " << split;
        }
    }
}
