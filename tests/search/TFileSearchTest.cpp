#include "search/TFileSearch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDir.h"
#include "search/ContentTest.h"

using vorlix::TFileSearch;
using vorlix::test::TempDir;

namespace {

std::vector<int64_t> findAll(TFileSearch& s)
{
    std::vector<int64_t> found;
    for (int64_t at = s.FindFirst(); at != -1; at = s.FindNext())
        found.push_back(at);
    return found;
}

// Large files, larger than a read chunk, so that matches straddle chunk borders.
class LargeFile : public ::testing::TestWithParam<size_t> {};
INSTANTIATE_TEST_SUITE_P(TFileSearch, LargeFile, ::testing::Values(3u << 20, 6u << 20));

} // namespace

TEST(TFileSearch, SmallFiles)
{
    TempDir dir;
    struct Case {
        const char* content;
        const char* pattern;
        bool caseSensitive;
        int64_t first;
    };
    const Case cases[] = {
        {"xxabcxx", "abc", true, 2},
        {"abxabc", "abc", true, 3},
        {"abc", "abc", true, 0},
        {"a", "ab", true, -1},
        {"", "a", false, -1},
        {"Ärger am Ende: STRAßE", "straße", false, 16},
        {"Ärger am Ende: STRAßE", "straße", true, -1},
        {"ärger", "ÄRGER", false, 0},
    };
    TFileSearch s;
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = dir.write("f" + std::to_string(n++), c.content);
        s.SetPattern(c.pattern);
        s.SetCaseSensitive(c.caseSensitive);
        s.SetFilename(path);
        EXPECT_EQ(s.FindFirst(), c.first) << c.pattern << " in " << c.content;
        EXPECT_EQ(s.FindFirst(), c.first) << "searched again";
    }
}

TEST(TFileSearch, OpensRelativeToFolderAndNamesTheFullPath)
{
    TempDir dir;
    dir.write("sub/datei.txt", "kein Treffer, dann ZWETSCHGENRÖSTER");
    const int dirFd = ::open((dir / "sub").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dirFd, 0);
    TFileSearch s;
    s.SetPattern("Zwetschgenröster");
    s.SetFileAt(dirFd, "datei.txt", dir / "sub/datei.txt");
    EXPECT_EQ(s.Filename(), dir / "sub/datei.txt");
    EXPECT_EQ(s.FindFirst(), 19);
    s.SetFileAt(dirFd, "fehlt.txt", dir / "sub/fehlt.txt");
    EXPECT_EQ(s.Filename(), "");
    EXPECT_EQ(s.FindFirst(), -1);
    ::close(dirFd);
}

TEST(TFileSearch, NothingButRegularFilesIsOpened)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    dir.mkdir("ordner");
    TFileSearch s;
    s.SetPattern("a");
    for (const char* name : {"fifo", "ordner", "fehlt"}) {
        s.SetFilename(dir / name); // a FIFO opened for reading would block here or below
        EXPECT_EQ(s.FindFirst(), -1) << name;
        EXPECT_EQ(s.Filename(), "") << name;
    }
}

// Pieces of one file searched apart: each gives the matches that start in it,
// also one that reaches beyond its end, and no other.
TEST(TFileSearch, SearchesPiecesOfAFile)
{
    std::string content(700 * 1024, 'x');
    const std::string needle = "Zwetschgenröster", upper = "ZWETSCHGENRÖSTER";
    const int64_t at[] = {10, 1000 - 5, 300000, int64_t(content.size() - needle.size())};
    for (int64_t a : at)
        content.replace(size_t(a), needle.size(), a == 300000 ? upper : needle);
    TempDir dir;
    TFileSearch s;
    s.SetPattern(needle);
    s.SetCaseSensitive(false);
    s.SetFilename(dir.write("stuecke.txt", content));
    const int64_t end = int64_t(content.size());
    const struct {
        int64_t from, to, first, next;
    } cases[] = {
        {0, 500, 10, -1},
        {11, 995, -1, -1},
        {995, 996, 995, -1}, // starts at the last byte of the piece
        {0, 1000, 10, 995},
        {996, 300000, -1, -1},
        {996, end, 300000, end - int64_t(needle.size())},
        {300001, end, end - int64_t(needle.size()), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
        EXPECT_EQ(s.FindFirstIn(c.from, c.to), c.first);
        EXPECT_EQ(s.FindNext(), c.next);
    }
    EXPECT_EQ(s.FindFirst(), 10) << "the whole file again";
    s.SetCaseSensitive(true);
    EXPECT_EQ(s.FindFirstIn(11, end), 995);
    EXPECT_EQ(s.FindNext(), end - int64_t(needle.size())) << "the upper-case one is no match now";
}

TEST_P(LargeFile, MatchesAcrossChunkBordersUpToTheLastByte)
{
    // Needles back to back from the first byte to the last: wherever a chunk ends,
    // it cuts one apart. 17 bytes each, so borders fall at varying offsets.
    const std::string upper = "ZWETSCHGENRÖSTER", exact = "Zwetschgenröster";
    std::string content;
    while (content.size() + 2 * exact.size() <= GetParam())
        content += exact + upper;
    TempDir dir;
    TFileSearch s;
    s.SetFilename(dir.write("gross.txt", content));
    const int64_t count = int64_t(content.size() / exact.size());
    std::vector<int64_t> everyNeedle, everyOther;
    for (int64_t i = 0; i < count; ++i) {
        everyNeedle.push_back(i * int64_t(exact.size()));
        if (i % 2 == 0)
            everyOther.push_back(i * int64_t(exact.size()));
    }
    s.SetPattern(exact);
    s.SetCaseSensitive(true);
    EXPECT_EQ(findAll(s), everyOther);
    s.SetCaseSensitive(false);
    EXPECT_EQ(findAll(s), everyNeedle);
}

TEST_P(LargeFile, PollCanCancel)
{
    TempDir dir;
    const std::string path = dir.write("gross.txt", std::string(GetParam(), 'x') + "Nadel");
    TFileSearch s;
    s.SetPattern("Nadel");
    s.PollBytes = 1 << 20;
    int polls = 0;
    s.OnPoll = [&] { return ++polls < 100; };
    s.SetFilename(path);
    EXPECT_EQ(s.FindFirst(), int64_t(GetParam()));
    EXPECT_GE(polls, 2);

    polls = 0;
    s.OnPoll = [&] { ++polls; return false; };
    EXPECT_EQ(s.FindFirst(), -1);
    EXPECT_EQ(s.FindNext(), -1);
    EXPECT_EQ(polls, 1);
}

// The first read of a file watched for the disk comes from the page cache; it is
// counted and can be cancelled like any other.
TEST(TFileSearch, PollSeesBytesReadFromTheCache)
{
    TempDir dir;
    const std::string path = dir.write("klein.txt", "Heu und eine Nadel");
    TFileSearch s;
    s.SetPattern("Nadel");
    s.PollBytes = 1;
    s.OnNotCached = [] {};
    int polls = 0;
    s.OnPoll = [&] { ++polls; return false; };
    s.SetFilename(path);
    EXPECT_EQ(s.FindFirst(), -1);
    EXPECT_EQ(polls, 1);
}

TEST_P(LargeFile, ShrinkingWhileReadEndsTheSearch)
{
    TempDir dir;
    const std::string path = dir.write("schrumpft.txt", "Nadel" + std::string(GetParam(), 'x') + "Nadel");
    TFileSearch s;
    s.SetPattern("Nadel");
    s.PollBytes = 64 * 1024;
    s.OnPoll = [&] { return ::truncate(path.c_str(), 100 * 1024) == 0; };
    s.SetFilename(path);
    EXPECT_EQ(s.FindFirst(), 0);
    EXPECT_EQ(s.FindNext(), -1);
}

// The content test gives the place of the first match in file bytes; a large file
// searched in pieces gives the same place from the piece that holds it.
TEST(TFileSearch, PlaceOfTheFirstMatchWholeAndInPieces)
{
    TempDir dir;
    const std::string path = dir.write("klein", "eins\r\nzwei \xE2\x84\xAAlein\r\nKlein");
    TFileSearch s;
    s.SetPattern("klein");
    vorlix::ContentFile file = vorlix::OpenContent(AT_FDCWD, path.c_str());
    const vorlix::ContentOutcome out = vorlix::TestContent(s, file, path);
    ASSERT_EQ(out.verdict, vorlix::ContentOutcome::Found);
    EXPECT_EQ(out.place.offset, 11); // the Kelvin sign, three bytes for "k"
    EXPECT_EQ(out.place.length, 7);
    EXPECT_EQ(s.MatchLength(), 7);
    EXPECT_EQ(out.place.line, 2u);
    EXPECT_EQ(out.place.text, "zwei \xE2\x84\xAAlein");

    const int64_t size = 20 << 20, piece = 8 << 20, at = piece + 12345;
    const std::string big = vorlix::test::WriteSparseFile(dir / "gross", size, at, "\nTreffer\n");
    s.SetPattern("Treffer");
    s.SetFilename(big);
    ASSERT_EQ(s.FindFirst(), at + 1);
    const vorlix::MatchPlace whole = s.Place();
    EXPECT_EQ(whole.line, 2u);
    EXPECT_EQ(whole.text, "Treffer");
    EXPECT_EQ(s.FindFirstIn(0, piece), -1);
    ASSERT_EQ(s.FindFirstIn(piece, 2 * piece), at + 1);
    const vorlix::MatchPlace inPiece = s.Place();
    EXPECT_EQ(inPiece.offset, whole.offset);
    EXPECT_EQ(inPiece.line, whole.line);
    EXPECT_EQ(inPiece.text, whole.text);
}

// A piece counts the line of its match from its own start; the line breaks of
// the pieces before it, added, give the line of one search of the whole file,
// also with a CR LF across the border of two pieces, in UTF-8 and UTF-16.
TEST(TFileSearch, LinesOfPiecesAddUpToTheWholeFile)
{
    const int64_t piece = 8 << 20;
    // Lines of LF and CR LF; at the first border a CR LF across it, at the
    // second a lone CR; the match in the third piece. Sizes in characters.
    const auto makeText = [](size_t size, size_t border1, size_t border2, size_t at) {
        std::string text(size, 'x');
        for (size_t i = 99; i < size; i += 100)
            text[i] = '\n';
        for (size_t i = 1098; i < size; i += 1000)
            text.replace(i, 2, "\r\n");
        text.replace(border1 - 1, 2, "\r\n");
        text.replace(border2 - 1, 2, "\rx");
        text.replace(at, 5, "Omega");
        return text;
    };
    TempDir dir;
    for (bool utf16 : {false, true}) {
        SCOPED_TRACE(utf16 ? "UTF-16" : "UTF-8");
        // UTF-16 with a mark: byte b of the file is character (b - 2) / 2.
        const size_t at = utf16 ? size_t(piece) + 2525 : size_t(2 * piece) + 5050;
        const std::string text = utf16 ? makeText(size_t(3 * piece / 2 - 1), size_t(piece / 2 - 1), size_t(piece - 1), at)
                                       : makeText(size_t(3 * piece), size_t(piece), size_t(2 * piece), at);
        uint64_t breaks = 0;
        for (size_t i = 0; i < at; ++i)
            breaks += text[i] == '\n' || (text[i] == '\r' && text[i + 1] != '\n');
        std::string bytes = text;
        if (utf16) {
            bytes = "\xFF\xFE";
            for (char c : text)
                bytes += c, bytes += '\0';
        }
        const std::string path = dir.write(utf16 ? "utf16" : "utf8", bytes);
        TFileSearch s;
        for (const char* pattern : {"omega", "O"}) {
            s.SetPattern(pattern);
            s.SetFilename(path);
            const int64_t first = s.FindFirst();
            EXPECT_EQ(first, utf16 ? 2 + 2 * int64_t(at) : int64_t(at)) << pattern;
            const vorlix::MatchPlace whole = s.Place();
            EXPECT_EQ(whole.line, breaks + 1) << pattern;
            uint64_t before = 0;
            int64_t found = -1;
            vorlix::MatchPlace inPiece;
            for (int64_t p = 0; p < int64_t(bytes.size()) && found < 0; p += piece) {
                found = s.FindFirstIn(p, p + piece);
                if (found >= 0)
                    inPiece = s.Place();
                else
                    before += s.LineBreaksTo(p + piece);
            }
            EXPECT_EQ(found, first) << pattern;
            EXPECT_EQ(inPiece.line + before, whole.line) << pattern;
            EXPECT_EQ(inPiece.text, whole.text) << pattern;
        }
    }
}
