// Where a match lies: its line in files of every line end, and the text of the
// line around it as the "Fundstelle" column shows it.
#include "content/DescribeMatch.h"
#include "content/LineCounter.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TempDir.h"

using namespace vorlix;
using vorlix::test::TempDir;

namespace {

MatchPlace Describe(const std::string& content, TextEncoding encoding, const std::string& match,
                    size_t nth = 0)
{
    TempDir dir;
    const std::string path = dir.write("f", content);
    size_t at = content.find(match);
    while (nth-- > 0)
        at = content.find(match, at + 1);
    EXPECT_NE(at, std::string::npos);
    const int fd = ::open(path.c_str(), O_RDONLY);
    MatchPlace place = DescribeMatch(fd, int64_t(content.size()), encoding, int64_t(at), int64_t(match.size()));
    ::close(fd);
    return place;
}

std::string Shown(const MatchPlace& p) { return p.text.substr(p.textStart, p.textLength); }

// The text of an ASCII string in UTF-16 of the given byte order.
std::string Utf16(const std::string& ascii, bool bigEndian)
{
    std::string out;
    for (char c : ascii) {
        out += bigEndian ? '\0' : c;
        out += bigEndian ? c : '\0';
    }
    return out;
}

} // namespace

TEST(DescribeMatch, LinesAndTextInEveryLineEnd)
{
    struct Case {
        const char* content;
        size_t nth; // of "Treffer"
        uint32_t line;
        const char* text;
    };
    const Case cases[] = {
        {"Treffer am Anfang", 0, 1, "Treffer am Anfang"},
        {"eins\nzwei\ndrei Treffer\nvier", 0, 3, "drei Treffer"},
        {"eins\r\nzwei\r\ndrei Treffer\r\nvier", 0, 3, "drei Treffer"},
        {"eins\rzwei\rdrei Treffer\rvier", 0, 3, "drei Treffer"},
        {"eins\r\n\r\n\n\rTreffer", 0, 5, "Treffer"},          // CR LF, CR LF, LF, CR
        {"\tTab\tvor dem Treffer\x01!", 0, 1, "Tab vor dem Treffer\u2401!"},
        {"a\nb\nc\nam Ende der Treffer", 0, 4, "am Ende der Treffer"},
    };
    for (const Case& c : cases) {
        const MatchPlace p = Describe(c.content, TextEncoding::Utf8, "Treffer", c.nth);
        EXPECT_EQ(p.line, c.line) << c.content;
        EXPECT_EQ(p.text, c.text) << c.content;
        EXPECT_EQ(Shown(p), "Treffer") << c.content;
        EXPECT_EQ(p.length, 7);
    }
}

TEST(DescribeMatch, MatchInTheFirstAndTheLastByte)
{
    const MatchPlace first = Describe("X\nmitte\nY", TextEncoding::Utf8, "X");
    EXPECT_EQ(first.offset, 0);
    EXPECT_EQ(first.line, 1u);
    EXPECT_EQ(first.text, "X");
    const MatchPlace last = Describe("X\nmitte\nY", TextEncoding::Utf8, "Y");
    EXPECT_EQ(last.offset, 8);
    EXPECT_EQ(last.line, 3u);
    EXPECT_EQ(Shown(last), "Y");
}

TEST(DescribeMatch, LongLinesAreCutAtCharactersAndKeepTheMatch)
{
    std::string before, after;
    for (int i = 0; i < 100; ++i)
        before += "ä", after += "ö";
    const MatchPlace p = Describe(before + "Treffer" + after, TextEncoding::Utf8, "Treffer");
    // 113 bytes left beside the match: half before it, the rest after it, in
    // whole characters of two bytes each.
    std::string shown;
    for (int i = 0; i < 28; ++i)
        shown += "ä";
    shown += "Treffer";
    for (int i = 0; i < 28; ++i)
        shown += "ö";
    EXPECT_EQ(p.text, shown);
    EXPECT_EQ(Shown(p), "Treffer");
    // A match at the end of a long line keeps the text before it.
    const MatchPlace end = Describe(std::string(500, 'x') + "Treffer\nnoch was", TextEncoding::Utf8, "Treffer");
    EXPECT_EQ(end.text, std::string(MatchPlace::kTextMax - 7, 'x') + "Treffer");
}

TEST(DescribeMatch, DecodesTheLineInTheFilesEncoding)
{
    // Windows-1252: "Größe" with ö = F6, ß = DF; 0x80 is the euro sign.
    const MatchPlace w = Describe("Zeile 1\r\n\x80 Gr\xF6\xDF" "e!", TextEncoding::Windows1252, "Gr\xF6\xDF" "e");
    EXPECT_EQ(w.line, 2u);
    EXPECT_EQ(w.text, "€ Größe!");
    EXPECT_EQ(Shown(w), "Größe");
    // UTF-16: offset and line in file terms, the byte-order mark not shown.
    for (bool be : {false, true}) {
        const std::string bom = be ? "\xFE\xFF" : "\xFF\xFE";
        const std::string text = bom + Utf16("eins\r\nzwei Treffer drei", be);
        const MatchPlace p = Describe(text, be ? TextEncoding::Utf16Be : TextEncoding::Utf16Le, Utf16("Treffer", be));
        EXPECT_EQ(p.offset, 2 + 2 * 11);
        EXPECT_EQ(p.length, 14);
        EXPECT_EQ(p.line, 2u);
        EXPECT_EQ(p.text, "zwei Treffer drei");
        EXPECT_EQ(Shown(p), "Treffer");
        const MatchPlace firstLine = Describe(text, be ? TextEncoding::Utf16Be : TextEncoding::Utf16Le, Utf16("eins", be));
        EXPECT_EQ(firstLine.text, "eins");
    }
    // Bytes that are no UTF-8 show as U+FFFD, the rest of the line as it is.
    const MatchPlace bad = Describe("ab\xFF Treffer", TextEncoding::Utf8, "Treffer");
    EXPECT_EQ(bad.text, "ab\uFFFD Treffer");
}

// The count of line breaks does not depend on where the windows of a file end,
// not even between the CR and the LF of one break; long runs take the vector path.
TEST(LineCounter, SameCountInAnyWindows)
{
    std::string text;
    for (int i = 0; i < 3000; ++i) // a long stretch without a CR first
        text += i % 5 ? "abc" : "abc\n";
    uint32_t seed = 7;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245 + 12345;
        const uint32_t r = seed >> 16 & 31;
        text += r == 0 ? '\n' : r == 1 ? '\r' : r == 2 ? "\r\n"[0] : 'x';
        if (r == 2)
            text += '\n';
    }
    text += '\r';
    uint64_t breaks = 0;
    int64_t lineStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++breaks;
        if (text[i] == '\n' || text[i] == '\r')
            lineStart = int64_t(i) + 1;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    for (size_t window : {size_t(1), size_t(7), size_t(32), size_t(33), size_t(100), size_t(9000), text.size()}) {
        LineCounter lines;
        for (size_t at = 0; at < text.size(); at += window)
            lines.Feed(bytes + at, std::min(window, text.size() - at));
        EXPECT_EQ(lines.Breaks(), breaks) << window;
        EXPECT_EQ(lines.LineStart(), lineStart) << window;
        EXPECT_EQ(lines.End(), int64_t(text.size()));
    }
    // The same text in UTF-16 counts the same breaks in units.
    for (bool be : {false, true}) {
        const std::string units = Utf16(text, be);
        const auto* raw = reinterpret_cast<const uint8_t*>(units.data());
        for (size_t window : {size_t(2), size_t(14), size_t(64), units.size()}) {
            LineCounter lines(be ? TextEncoding::Utf16Be : TextEncoding::Utf16Le);
            for (size_t at = 0; at < units.size(); at += window)
                lines.Feed(raw + at, std::min(window, units.size() - at));
            EXPECT_EQ(lines.Breaks(), breaks) << window << (be ? " BE" : " LE");
            EXPECT_EQ(lines.LineStart(), 2 * lineStart) << window << (be ? " BE" : " LE");
        }
    }
}
