/*
 * Tests for the Tmfs search store. Each test fills temporary folders, runs a search through the
 * store and checks the hits it keeps: paths, folder names, counts, shown dates, sizes, attributes,
 * the time a date search looked at, and the places of text hits. Most tests are parameterised on
 * the store's thread count, 1, 2 and 8, so the serial walk and the parallel one must give the same
 * result. Some tests switch FactsRead to Later. They then check that size, date and attributes
 * read by the later fill, on the spot, by a refine or by a sort match what the walk itself would
 * have read.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "EnvVar.h"
#include "TempDir.h"
#include "WalkRecorder.h"
#include "search/RefineHits.h"
#include "search/ResultText.h"
#include "search/Tmfs.h"

using namespace vorlix;
using vorlix::test::HitPaths;
using vorlix::test::TempDir;

namespace {

// Takes the criteria by value and sets only the start folders before the search. The check
// afterwards fails if RunSearch rewrites the criteria it was given, for example by trimming the
// trailing "/" that the first test passes with d2.
void run(Tmfs& store, myFFRecr rec, std::vector<std::string> folders)
{
    rec.Folders = folders;
    store.RunSearch(rec);
    EXPECT_EQ(rec.Folders, folders); // the criteria stay as they were
}

// Every test runs with the serial walk and with the parallel one, whatever the
// machine's number of cores.
class TmfsStore : public ::testing::TestWithParam<int> {
protected:
    // Runs before each test body, so the store walks with the parameter's thread count from the
    // first search on.
    void SetUp() override { store.Threads = GetParam(); }
    Tmfs store;
};

} // namespace

// The name lambda turns each parameter into a suffix such as "8Threads", so a failure shows which
// walker it came from.
INSTANTIATE_TEST_SUITE_P(Walkers, TmfsStore, ::testing::Values(1, 2, 8),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "Threads"; });

TEST_P(TmfsStore, HitsCarryTheirFolderAndFullPath)
{
    TempDir d1, d2;
    d1.write("wurzel.txt", "1");
    d1.write("nur/ordner/tief.txt", "1");
    d1.mkdir("leer/leerer");
    d2.write("zwei.txt", "22");
    myFFRecr rec;
    rec.IncludeMasks = "*.txt";
    run(store, rec, {d1.path(), d2.path() + "/"});

    // Only the three .txt files are hits; leer/leerer holds no file at all.
    EXPECT_EQ(store.Count(), 3);
    EXPECT_EQ(HitPaths(store), (std::vector<std::string>{d1 / "wurzel.txt", d1 / "nur/ordner/tief.txt",
                                                          d2 / "zwei.txt"}));
    // Only folders with a hit are entered, each with a trailing "/".
    EXPECT_EQ(store.FolderNames, (std::vector<std::string>{d1.path() + "/", d1.path() + "/nur/ordner/",
                                                           d2.path() + "/"}));
    EXPECT_EQ(store.FolderCount, 3);
    // Every folder walked is counted, whether or not it has a hit: d1 itself, nur, nur/ordner,
    // leer and leer/leerer make 5, and d2 adds 1.
    EXPECT_EQ(store.TotalFolders, 5 + 1);
    EXPECT_EQ(store.TotalFiles, 3);
    // Hits are kept in start-folder order, so index 2 is zwei.txt with its 2 bytes.
    EXPECT_EQ(store.Item(2).FileSize, 2);
    EXPECT_EQ(store.Item(0).FileAttributes, uint32_t(faArchive));
    // An index one past the end gives an empty string rather than a failure, both for hits and for
    // folders.
    EXPECT_EQ(store.GetFullPath(store.Count()), "");
    EXPECT_EQ(store.GetFolderName(store.FolderCount), "");
}

TEST_P(TmfsStore, DatesSizesAndUnknownDates)
{
    TempDir d;
    const std::string old = d.write("alt.txt", "x");
    // UTIME_OMIT in the first slot leaves the access time as it is; only the last write is set.
    struct timespec times[2] = {{0, UTIME_OMIT}, {315532799, 0}}; // 1979-12-31 23:59:59 UTC
    ASSERT_EQ(::utimensat(AT_FDCWD, old.c_str(), times, 0), 0);
    const int fd = ::open((d / "gross.bin").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // Extends the file to 5 GiB plus 7 bytes without writing them. That is 5,368,709,127 bytes,
    // more than 2^32 = 4,294,967,296, so a 32-bit size would lose it.
    ASSERT_EQ(::ftruncate(fd, (5LL << 30) + 7), 0);
    ::close(fd);

    // Pins the zone for the checks below, so "alt.txt" stays one second before 1980 wherever the
    // test runs.
    vorlix::test::TimeZone utc("UTC"); // dates are shown in the zone in force
    run(store, myFFRecr{}, {d.path()});
    ASSERT_EQ(store.Count(), 2);
    std::string scratch;
    for (int i = 0; i < store.Count(); ++i) {
        const TFileObject& h = store.Item(i);
        if (h.FileName() == "alt.txt") {
            EXPECT_EQ(ColumnText(store, i, 2, scratch), "unbekannt");
            // The hit keeps the exact time even though column 2 shows "unbekannt" for it.
            EXPECT_EQ(h.FileDate, UnixToFileTime(315532799, 0));
        } else {
            EXPECT_EQ(h.FileSize, (5LL << 30) + 7);
            EXPECT_EQ(ColumnText(store, i, 2, scratch).size(), 16u);
            EXPECT_GT(h.FileDate, UnixToFileTime(315532800, 0));
        }
    }
}

// A search by another time than the last write keeps that time: at the walk, by
// the fill after it, or read on the spot; the serial and the parallel walk alike.
TEST_P(TmfsStore, HitsKeepTheTimeTheSearchLookedAt)
{
    TempDir d;
    const std::string file = d.write("gelesen.txt", "x");
    const int64_t read = 1720429800, written = 1614834360; // 2024-07-08 09:10, 2021-03-04 05:06 UTC
    const struct timespec times[2] = {{read, 0}, {written, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    // Reads the status-change time back after utimensat, because setting the other two times
    // updates it and no call can set it directly.
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    const struct {
        DateKind time;
        bool window;
        int64_t kept;
    } cases[] = {
        {DateKind::Accessed, true, read},
        {DateKind::StatusChanged, true, st.st_ctim.tv_sec},
        {DateKind::Modified, true, written},
        {DateKind::Accessed, false, written}, // no window: the last write
    };
    // Each case runs twice: facts read during the walk, and facts left to the later fill.
    for (const HitFactsRead facts : {HitFactsRead::AtWalk, HitFactsRead::Later})
        for (const auto& c : cases) {
            // Packs the case into one number for the failure trace: hundreds for the Later mode,
            // tens for the kind of time, units for the window.
            SCOPED_TRACE(static_cast<int>(c.time) * 10 + c.window + 100 * (facts == HitFactsRead::Later));
            myFFRecr rec;
            rec.Date.Which = c.time;
            if (c.window)
                rec.Date.From = 0;
            store.FactsRead = facts;
            run(store, rec, {d.path()});
            ASSERT_EQ(store.Count(), 1);
            EXPECT_EQ(store.HitTime(), c.window ? c.time : DateKind::Modified);
            // FactsOf is asked before the fill finishes, so in Later mode it reads the file on the
            // spot. It must already return the time the search chose.
            EXPECT_EQ(FileTimeToUnixSeconds(store.FactsOf(0).date), c.kept);
            store.WaitForFacts();
            EXPECT_EQ(FileTimeToUnixSeconds(store.Item(0).FileDate), c.kept);
        }
}

// What a hit shows: size, date and attributes; equal however they were read.
std::vector<std::string> shownFacts(const Tmfs& s)
{
    // One row per hit: the full path followed by columns 2 to 4, so two stores can be compared row
    // by row.
    std::vector<std::string> out;
    std::string scratch;
    for (int i = 0; i < s.Count(); ++i) {
        std::string row = s.GetFullPath(i);
        for (int column = 2; column <= 4; ++column)
            row += "|" + std::string(ColumnText(s, i, column, scratch));
        out.push_back(row);
    }
    return out;
}

TEST_P(TmfsStore, FactsReadAfterTheWalkAreThoseTheWalkWouldHaveRead)
{
    // Over two chunks of the fill, in three folders, with sizes, dates and a
    // read-only file among them.
    TempDir d;
    // Spreads 2500 files over o0, o1 and o2 by i % 3, with i % 7 bytes each, so the sizes run from
    // 0 to 6.
    for (int i = 0; i < 2500; ++i)
        d.write("o" + std::to_string(i % 3) + "/f" + std::to_string(i), std::string(size_t(i % 7), 'x'));
    const std::string old = d / "o1/f1";
    struct timespec times[2] = {{0, UTIME_OMIT}, {1614834367, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, old.c_str(), times, 0), 0);
    // o2/f2 becomes read-only, so the attribute column differs for one hit.
    ASSERT_EQ(::chmod((d / "o2/f2").c_str(), 0444), 0);

    run(store, myFFRecr{}, {d.path()});
    const std::vector<std::string> atWalk = shownFacts(store);
    ASSERT_EQ(atWalk.size(), 2500u);

    Tmfs later;
    later.Threads = GetParam();
    later.FactsRead = HitFactsRead::Later;
    run(later, myFFRecr{}, {d.path()});
    ASSERT_EQ(later.Count(), 2500);
    // In Later mode the walk leaves every hit's facts pending, from the first to the last.
    EXPECT_TRUE(later.Item(0).FactsPending && later.Item(2499).FactsPending);
    EXPECT_EQ(shownFacts(later), atWalk); // read on the spot, before any fill
    // Starts the fill and returns while it is still running, which is the state the next
    // comparison checks.
    later.FillFacts(2);
    EXPECT_EQ(shownFacts(later), atWalk); // while it runs
    later.WaitForFacts();
    EXPECT_EQ(shownFacts(later), atWalk);
    for (int i = 0; i < later.Count(); ++i)
        ASSERT_FALSE(later.Item(i).FactsPending) << i;

    // A refine made while the fill runs waits for it: its threads read the hits.
    Tmfs filling;
    filling.Threads = GetParam();
    filling.FactsRead = HitFactsRead::Later;
    run(filling, myFFRecr{}, {d.path()});
    filling.FillFacts(2);
    myFFRecr bySize;
    bySize.MinSize = 5;
    RefineHits refine(filling, bySize);
    // The refine must read sizes that the fill may not have reached yet. The last hit being filled
    // afterwards shows that it waited.
    const std::optional<RefinedHits> kept = refine.Run();
    ASSERT_TRUE(kept);
    // Of i = 0..2499, each full run of 7 has one size 5 and one size 6. 2499 = 357 × 7 gives 714,
    // and i = 2499 has size 0.
    EXPECT_EQ(kept->positions.size(), 714u); // sizes 5 and 6 of 0..6
    EXPECT_FALSE(filling.Item(2499).FactsPending);

    // A sort needs no fill started first; a file gone before it shows nothing.
    Tmfs sorted;
    sorted.Threads = GetParam();
    sorted.FactsRead = HitFactsRead::Later;
    run(sorted, myFFRecr{}, {d.path()});
    // Removes o0/f6 (6 % 3 = 0, size 6) before any fill. The sort below has to read the sizes
    // itself and finds this file gone.
    ASSERT_EQ(::unlink((d / "o0/f6").c_str()), 0);
    sorted.SortByColumn(3, false);
    for (int i = 1; i < sorted.Count(); ++i)
        ASSERT_GE(sorted.Item(i - 1).FileSize, sorted.Item(i).FileSize) << i;
    // Many other files have size 6, so the largest size after the sort is still 6.
    EXPECT_EQ(sorted.Item(0).FileSize, 6);
    const std::vector<std::string> gone = HitPaths(sorted);
    const int at = int(std::find(gone.begin(), gone.end(), d / "o0/f6") - gone.begin());
    ASSERT_LT(at, sorted.Count());
    std::string scratch;
    EXPECT_EQ(ColumnText(sorted, at, 2, scratch), "unbekannt");
    // A hit whose file is gone shows "unbekannt" as its date and 0 as its size.
    EXPECT_EQ(sorted.Item(at).FileSize, 0);
}

TEST(HitTable, GrowsWithoutLosingOrMovingTheHitsItHolds)
{
    HitTable table;
    const size_t many = 300'000; // several steps of growth
    for (size_t i = 0; i < many; ++i) {
        TFileObject hit;
        // Each hit gets values derived from its index, so any hit moved or lost during growth
        // shows up in the loop below.
        hit.FolderIndex = int32_t(i);
        hit.FileSize = int64_t(i) * 3;
        table.push_back(hit);
    }
    ASSERT_EQ(table.size(), many);
    for (size_t i = 0; i < many; ++i)
        ASSERT_TRUE(table[i].FolderIndex == int32_t(i) && table[i].FileSize == int64_t(i) * 3) << i;

    HitTable moved(std::move(table));
    // A moved-from table is left empty, not holding a copy of the hits.
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(moved.size(), many);
    // Truncating keeps the first 10 hits, and end() - begin() counts exactly those.
    moved.truncate(10);
    EXPECT_EQ(moved.end() - moved.begin(), 10);
    EXPECT_EQ(moved[9].FolderIndex, 9);
    moved.clear();
    moved.push_back(TFileObject{});
    EXPECT_EQ(moved.size(), 1u);
    table = std::move(moved);
    // Reserving room in a table that already holds a hit keeps that hit.
    table.reserve(many * 2);
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].FolderIndex, 0);
}

TEST_P(TmfsStore, DeleteItemsKeepsTheOthersInOrder)
{
    TempDir d;
    for (const char* n : {"A", "B", "C", "D", "E"})
        d.write(n, "x");
    run(store, myFFRecr{}, {d.path()});
    // Sorts by name so that positions 1 and 3 are B and D, whatever order the listing gave.
    store.SortByColumn(0, true);
    // The -1 in the list removes nothing; B and D go and A, C, E close up in their order.
    store.DeleteItems({1, 3, -1});
    ASSERT_EQ(store.Count(), 3);
    EXPECT_EQ(store.Item(0).FileName(), "A");
    EXPECT_EQ(store.Item(1).FileName(), "C");
    EXPECT_EQ(store.Item(2).FileName(), "E");
    EXPECT_EQ(store.FolderCount, 1);

    // The new name shows in the full path at the same position.
    store.SetFileName(1, "neu-c");
    EXPECT_EQ(store.GetFullPath(1), d / "neu-c");
    store.Clear();
    EXPECT_EQ(store.Count(), 0);
    // Clear drops the hits but keeps the folder list.
    EXPECT_EQ(store.FolderCount, 1);
}

TEST_P(TmfsStore, CancelInTheFirstStartFolderWalksNoOther)
{
    TempDir d1, d2, d3;
    d1.write("s1/a.txt", "x");
    d1.write("s2/b.txt", "x");
    d2.write("c.txt", "x");
    d3.write("d.txt", "x");
    int calls = 0;
    std::vector<std::string> seen;
    // The third progress call sets the cancel flag. Every call seen is for d1, so d2 and d3 are
    // never entered.
    store.OnProgress = [&](void* sender, const std::string& p, const FindData&) {
        EXPECT_EQ(sender, &store);
        seen.push_back(p);
        if (++calls == 3)
            store.CancelSearch = true;
    };
    myFFRecr rec;
    rec.DoHidden = true;
    run(store, rec, {d1.path(), d2.path(), d3.path()});
    EXPECT_EQ(calls, 3);
    for (const std::string& p : seen)
        EXPECT_EQ(p, d1.path() + "/");
    EXPECT_EQ(store.Count(), 0);
    // The listing stops at the third entry (".", "..", one sub-folder): the start
    // folder and that one sub-folder are counted.
    EXPECT_EQ(store.TotalFolders, 2);
    // The flag stays set after RunSearch returns.
    EXPECT_TRUE(store.CancelSearch);
}

TEST_P(TmfsStore, ContentPollCancelsInsideOneFile)
{
    TempDir d;
    // The needle sits after 3 MiB of filler. The first poll, every 1 MiB, cancels before it is
    // read.
    d.write("gross.txt", std::string(3 << 20, 'x') + "Nadel");
    d.write("klein.txt", "Nadel");
    store.ContentPollBytes = 1 << 20;
    int polls = 0;
    store.OnContentPoll = [&] {
        ++polls;
        store.CancelSearch = true;
    };
    myFFRecr rec;
    rec.FindString = "Nadel";
    // The mask leaves klein.txt out, so any hit could only come from gross.txt.
    rec.IncludeMasks = "gross.txt";
    rec.Folders = {d.path()};
    store.RunSearch(rec);
    EXPECT_GE(polls, 1);
    EXPECT_EQ(store.Count(), 0); // the needle at the end was never reached
}

// What the column "Fundstelle" and the hex panel read of each hit: the same with
// any number of threads, also for a file searched in pieces.
TEST_P(TmfsStore, PlacesOfHitsAreTheSerialWalksWithAnyNumberOfThreads)
{
    TempDir d;
    d.write("a/lf.txt", "eins\nzwei Nadel\nNadel\n");
    d.write("a/crlf.txt", "eins\r\nzwei\r\ndrei NADEL");
    d.write("a/ohne.txt", "Heu\n");
    for (int i = 0; i < 40; ++i) // more files than one part of a folder's content tests
        d.write("b/f" + std::to_string(i) + ".txt", std::string(size_t(i), '\n') + "x Nadel");
    // Found in its third piece only: its line counts the pieces before.
    std::string big(20 << 20, 'h');
    for (size_t at = 1000; at < big.size(); at += 1000)
        big[at] = '\n';
    big.replace(big.size() - 100, 5, "Nadel");
    d.write("c/gross.bin", big);

    auto places = [&](Tmfs& s) {
        myFFRecr rec;
        // Lowercase "nadel" still finds "Nadel" and "NADEL", so the search ignores case.
        rec.FindString = "nadel";
        run(s, rec, {d.path()});
        std::vector<std::string> out;
        for (int i = 0; i < s.Count(); ++i) {
            const HitPlace* p = s.PlaceOf(i);
            EXPECT_NE(p, nullptr) << s.GetFullPath(i);
            if (p)
                out.push_back(s.GetFullPath(i) + "|" + std::to_string(p->offset) + "|" + std::to_string(p->length) + "|"
                              + std::to_string(p->line) + "|" + std::string(p->Text()));
        }
        return out;
    };
    Tmfs serial;
    serial.Threads = 1;
    const std::vector<std::string> expected = places(serial);
    // The hits are lf.txt, crlf.txt, the 40 files in b and gross.bin; ohne.txt has no needle.
    ASSERT_EQ(expected.size(), 43u);
    EXPECT_EQ(places(store), expected);
    EXPECT_TRUE(store.TextSearched());

    const auto at = [&](const std::string& rel) {
        // Matches the path followed by "|", so one path cannot match as a prefix of a longer one.
        return *std::find_if(expected.begin(), expected.end(),
                             [&](const std::string& s) { return s.rfind(d / rel + "|", 0) == 0; });
    };
    EXPECT_EQ(at("a/lf.txt"), d / "a/lf.txt" + "|10|5|2|zwei Nadel");
    EXPECT_EQ(at("a/crlf.txt"), d / "a/crlf.txt" + "|17|5|3|drei NADEL");
    EXPECT_EQ(at("b/f7.txt"), d / "b/f7.txt" + "|9|5|8|x Nadel");
    const size_t bigLine = (big.size() - 100) / 1000 + 1;
    const std::string bigPlace = d / "c/gross.bin" + "|" + std::to_string(big.size() - 100) + "|5|" + std::to_string(bigLine) + "|";
    EXPECT_EQ(at("c/gross.bin").rfind(bigPlace, 0), 0u) << at("c/gross.bin");
}
