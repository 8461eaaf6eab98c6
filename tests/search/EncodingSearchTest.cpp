// A text is found in the encoding its file is in: UTF-8 (with or without a mark,
// composed or not), UTF-16 of both byte orders (with a mark, or without where the
// first block leaves no doubt), and Windows-1252 where the file is not valid
// UTF-8; matches are given in file bytes, the same whole or in the pieces of a
// large file.
#include <fcntl.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "TempDir.h"
#include "search/ContentTest.h"
#include "search/TFileSearch.h"

using namespace vorlix;
using vorlix::test::TempDir;

namespace {

std::u32string Decode(const std::string& utf8)
{
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = uint8_t(utf8[i]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : b & (0xFF >> (n + 1));
        for (int k = 1; k < n; ++k)
            c = c << 6 | (uint8_t(utf8[i + k]) & 0x3F);
        out += c;
        i += size_t(n);
    }
    return out;
}

enum class Form { Utf8, Utf8Nfd, Utf8Mark, Utf16LeMark, Utf16BeMark, Utf16Le, Utf16Be, Windows1252 };

// The text (Latin-1 characters only) in the given form.
std::string Encode(const std::string& utf8, Form form)
{
    if (form == Form::Utf8)
        return utf8;
    if (form == Form::Utf8Nfd) {
        std::string out;
        for (size_t i = 0; i < utf8.size(); ++i) {
            if (utf8.compare(i, 2, "ö") == 0)
                out += "o\xCC\x88", ++i; // o and the combining diaeresis
            else
                out += utf8[i];
        }
        return out;
    }
    if (form == Form::Utf8Mark)
        return "\xEF\xBB\xBF" + utf8;
    std::string out;
    const bool be = form == Form::Utf16BeMark || form == Form::Utf16Be;
    if (form == Form::Utf16LeMark)
        out = "\xFF\xFE";
    if (form == Form::Utf16BeMark)
        out = "\xFE\xFF";
    for (char32_t c : Decode(utf8)) {
        if (form == Form::Windows1252) {
            out += char(c);
        } else {
            out += be ? char(c >> 8) : char(c);
            out += be ? char(c) : char(c >> 8);
        }
    }
    return out;
}

const char* Name(Form f)
{
    constexpr const char* names[] = {"UTF-8", "UTF-8 NFD", "UTF-8 mark", "UTF-16 LE mark", "UTF-16 BE mark", "UTF-16 LE", "UTF-16 BE", "Windows-1252"};
    return names[int(f)];
}

constexpr Form kForms[] = {Form::Utf8, Form::Utf8Nfd, Form::Utf8Mark, Form::Utf16LeMark, Form::Utf16BeMark,
                           Form::Utf16Le, Form::Utf16Be, Form::Windows1252};

ContentOutcome Search(TFileSearch& s, const std::string& path)
{
    ContentFile file = OpenContent(AT_FDCWD, path.c_str());
    return TestContent(s, file, path);
}

} // namespace

TEST(EncodingSearch, TheSentenceInEveryEncodingAndCaseRule)
{
    const std::string sentence = "Die Größe der Straße ist groß.";
    struct Case {
        const char* pattern;
        bool caseSensitive;
        const char* match; // what is found, as the sentence spells it; null: nothing
    };
    const Case cases[] = {
        {"größe", false, "Größe"},
        {"GRÖSSE", false, "Größe"},
        {"größe", true, nullptr},
        {"Größe", true, "Größe"},
        {"Gro\xCC\x88\xC3\x9F" "e", true, "Größe"}, // decomposed
        {"STRASSE", false, "Straße"},
        {"STRAẞE", false, "Straße"},
        {"strasse", true, nullptr},
        {"GROß.", false, "groß."},
    };
    TempDir dir;
    TFileSearch s;
    for (const Form form : kForms) {
        const std::string bytes = Encode(sentence, form);
        const std::string path = dir.write(Name(form), bytes);
        for (const Case& c : cases) {
            s.SetPattern(c.pattern);
            s.SetCaseSensitive(c.caseSensitive);
            const ContentOutcome out = Search(s, path);
            const std::string what = std::string(Name(form)) + ": " + c.pattern + (c.caseSensitive ? " exakt" : "");
            if (!c.match) {
                EXPECT_EQ(out.verdict, ContentOutcome::NotFound) << what;
                continue;
            }
            ASSERT_EQ(out.verdict, ContentOutcome::Found) << what;
            const std::string match = Encode(c.match, form == Form::Utf8Mark ? Form::Utf8 : form == Form::Utf16LeMark ? Form::Utf16Le : form == Form::Utf16BeMark ? Form::Utf16Be : form);
            EXPECT_EQ(out.place.offset, int64_t(bytes.find(match))) << what;
            EXPECT_EQ(out.place.length, int32_t(match.size())) << what;
            EXPECT_EQ(out.place.line, 1u) << what;
            const bool nfd = form == Form::Utf8Nfd;
            EXPECT_EQ(out.place.text, nfd ? bytes : sentence) << what;
            EXPECT_EQ(out.place.text.substr(out.place.textStart, out.place.textLength), nfd ? match : c.match) << what;
        }
    }
}

// Bytes that are no UTF-16 are not read as such: random data and 8-bit text with
// NUL bytes give no false match of the pattern's UTF-16 form, and the 8-bit text
// is still found in its own encoding.
TEST(EncodingSearch, NoFalseUtf16)
{
    TempDir dir;
    TFileSearch s;
    s.SetPattern("GRÖSSE");
    const std::string latin = std::string("Name\0\0\0Gr\xF6\xDF" "e\0\0Wert\0", 19);
    const ContentOutcome found = Search(s, dir.write("latin1", latin + Encode("Größe", Form::Utf16Le)));
    ASSERT_EQ(found.verdict, ContentOutcome::Found);
    EXPECT_EQ(found.place.offset, 7); // the Latin-1 word, not the UTF-16 one after it
    EXPECT_EQ(found.place.length, 5);

    std::mt19937 random(815);
    std::string binary(64 * 1024, '\0');
    for (char& c : binary)
        c = random() % 3 ? '\0' : char(random());
    binary.insert(4000, Encode("Größe", Form::Utf16Le));
    EXPECT_EQ(Search(s, dir.write("binary", binary)).verdict, ContentOutcome::NotFound);
}

// The Windows-1252 form counts only in a file that is not valid UTF-8, wherever
// in the file that shows: E4 B8 80 is "一" in UTF-8, and "ä" followed by two
// other characters in Windows-1252.
TEST(EncodingSearch, Windows1252OnlyWhereTheFileIsNoUtf8)
{
    TempDir dir;
    TFileSearch s;
    s.SetPattern("ä");
    const std::string valid = "\xE4\xB8\x80 ist UTF-8";
    EXPECT_EQ(Search(s, dir.write("valid", valid)).verdict, ContentOutcome::NotFound);
    const ContentOutcome invalid = Search(s, dir.write("invalid", valid + " bis auf \xFC"));
    ASSERT_EQ(invalid.verdict, ContentOutcome::Found);
    EXPECT_EQ(invalid.place.offset, 0);
    EXPECT_EQ(invalid.place.text.substr(0, 7), "ä¸€"); // read as Windows-1252

    // The same in a large file searched in pieces: the piece with the match sees
    // only valid bytes; the one invalid byte lies in a later piece.
    const int64_t piece = 8 << 20, size = 3 * piece;
    std::string big(size_t(size), 'x');
    big.replace(size_t(piece) + 100, valid.size(), valid);
    const std::string bigValid = dir.write("gross-gueltig", big);
    big[size_t(size) - 2] = '\xFC';
    const std::string bigInvalid = dir.write("gross-ungueltig", big);
    s.SetFilename(bigValid);
    EXPECT_EQ(s.FindFirst(), -1);
    EXPECT_EQ(s.FindFirstIn(piece, 2 * piece), -1);
    s.SetFilename(bigInvalid);
    EXPECT_EQ(s.FindFirst(), piece + 100);
    EXPECT_EQ(s.MatchLength(), 1);
    EXPECT_EQ(s.FindFirstIn(0, piece), -1);
    EXPECT_EQ(s.FindFirstIn(piece, 2 * piece), piece + 100);
}

// UTF-16 in the pieces of a large file: the same matches as one search of the
// whole file, also where a match straddles the edge of a piece.
TEST(EncodingSearch, Utf16InPieces)
{
    TempDir dir;
    const int64_t piece = 8 << 20, size = 3 * piece;
    std::string text(size_t(size), '\0');
    for (size_t i = 2; i < text.size(); i += 2)
        text[i] = 'x';
    text[0] = '\xFF', text[1] = '\xFE';
    const std::string word = Encode("Größe", Form::Utf16Le);
    const std::vector<int64_t> at = {1000, piece - 4, 2 * piece - 10, size - int64_t(word.size())};
    for (int64_t a : at)
        text.replace(size_t(a), word.size(), word);
    TFileSearch s;
    s.SetPattern("GRÖßE");
    s.SetFilename(dir.write("gross16", text));
    std::vector<int64_t> whole, pieces;
    for (int64_t m = s.FindFirst(); m != -1; m = s.FindNext()) {
        whole.push_back(m);
        EXPECT_EQ(s.MatchLength(), 10);
    }
    for (int64_t p = 0; p < size; p += piece)
        for (int64_t m = s.FindFirstIn(p, p + piece); m != -1; m = s.FindNext())
            pieces.push_back(m);
    EXPECT_EQ(whole, at);
    EXPECT_EQ(pieces, at);
    ASSERT_EQ(s.FindFirstIn(piece, 2 * piece), at[2]);
    const MatchPlace place = s.Place();
    EXPECT_EQ(place.offset, at[2]);
    EXPECT_EQ(place.line, 1u);
}

namespace {

// German words in Latin-1 characters, joined to a text of about `length` characters.
std::string LongText(size_t length, unsigned seed)
{
    static const char* const words[] = {"Größe", "Straße", "über", "Äpfel", "Kürbis", "schön", "Öl",
                                        "Mühle", "Fluss", "groß", "Bäckerei", "Zwetschge", "und", "Kasten"};
    std::mt19937 random(seed);
    std::string text;
    for (size_t chars = 0; chars < length;) {
        const std::string word = words[random() % std::size(words)];
        text += word + (random() % 9 ? " " : ", ");
        chars += Decode(word).size() + 1;
    }
    return text + "Ende.";
}

// The text in capitals: ß becomes "SS", a spelling of another length.
std::string Capitals(const std::string& utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto b = uint8_t(utf8[i]);
        if (b >= 'a' && b <= 'z')
            out += char(b - 32);
        else if (b == 0xC3 && uint8_t(utf8[i + 1]) == 0x9F)
            out += "SS", ++i;
        else if (b == 0xC3 && uint8_t(utf8[i + 1]) >= 0xA0)
            out += utf8[i], out += char(uint8_t(utf8[++i]) - 0x20);
        else
            out += utf8[i];
    }
    return out;
}

// The text with ß for every "ss", as it was written before 1996.
std::string OldSpelling(std::string text)
{
    for (size_t at; (at = text.find("ss")) != std::string::npos;)
        text.replace(at, 2, "ß");
    return text;
}

} // namespace

// A pattern of tens of thousands of characters in a file many times larger than
// one read of it: copies of the text back to back, so that the edges of the
// windows fall inside copies. Found exactly; in capitals and with ß for "ss"
// (one byte for two in Windows-1252, near its start) only without the case
// rule; never where only its last character differs.
TEST(EncodingSearch, AVeryLongTextInEveryEncodingAndCaseRule)
{
    const std::string text = "Fluss und " + LongText(40000, 7);
    const std::string copies[] = {text, Capitals(text), OldSpelling(text), text.substr(0, text.size() - 1) + "!"};
    constexpr bool kFound[2][4] = {{true, true, true, false}, {true, false, false, false}}; // without, with the case rule
    constexpr int kRounds = 20;
    TempDir dir;
    TFileSearch s;
    s.SetPattern(text);
    for (const Form form : {Form::Utf8, Form::Windows1252, Form::Utf16Le}) {
        const bool utf16 = form == Form::Utf16Le;
        std::string bytes = utf16 ? "\xFF\xFE" : "";
        std::vector<std::pair<int64_t, int64_t>> expected[2]; // offset and length, by case rule
        for (int round = 0; round < kRounds; ++round) {
            for (int c = 0; c < 4; ++c) {
                const std::string copy = Encode(copies[c], form);
                for (int rule = 0; rule < 2; ++rule)
                    if (kFound[rule][c])
                        expected[rule].emplace_back(int64_t(bytes.size()), int64_t(copy.size()));
                bytes += copy + Encode(round % 2 ? "\n" : "; ", form);
            }
        }
        const std::string path = dir.write(Name(form), bytes);
        for (int rule = 0; rule < 2; ++rule) {
            s.SetCaseSensitive(rule == 1);
            s.SetFilename(path);
            std::vector<std::pair<int64_t, int64_t>> found;
            for (int64_t at = s.FindFirst(); at != -1; at = s.FindNext())
                found.emplace_back(at, s.MatchLength());
            EXPECT_EQ(found, expected[rule]) << Name(form) << (rule ? ", exakt" : "");
        }
    }
}

// A file with fewer bytes than the pattern's UTF-8 form can still hold a match:
// in UTF-16 (€ takes two bytes, not three), in Windows-1252 (€ one, ß one for
// "ss") and in UTF-8 itself (ŉ folds to "ʼn"). Only a file shorter than every
// form of a match is left unread.
TEST(EncodingSearch, FilesShorterThanThePatternsBytes)
{
    struct Case {
        const char* pattern;
        bool caseSensitive;
        std::string bytes;
        bool found;
    };
    const Case cases[] = {
        {"€€€€€€", true, std::string("\xFF\xFE\xAC\x20\xAC\x20\xAC\x20\xAC\x20\xAC\x20\xAC\x20", 14), true},
        {"€uro", true, "\x80uro", true},
        {"€uro", true, "\x80ur", false},
        {"Strasse", false, "Stra\xDF" "e", true},
        {"Strasse", true, "Stra\xDF" "e", false},
        {"ʼn", false, "ŉ", true},
    };
    TempDir dir;
    TFileSearch s;
    int n = 0;
    for (const Case& c : cases) {
        s.SetPattern(c.pattern);
        s.SetCaseSensitive(c.caseSensitive);
        const ContentOutcome out = Search(s, dir.write("f" + std::to_string(n++), c.bytes));
        EXPECT_EQ(out.verdict, c.found ? ContentOutcome::Found : ContentOutcome::NotFound)
            << c.pattern << (c.caseSensitive ? " exakt" : "") << " in file " << n - 1;
        if (c.found) {
            const bool mark = c.bytes[0] == '\xFF';
            EXPECT_EQ(out.place.length, int32_t(c.bytes.size()) - (mark ? 2 : 0)) << c.pattern;
        }
    }
}
