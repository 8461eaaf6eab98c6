#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "EnvVar.h"
#include "TempDir.h"
#include "search/ResultText.h"
#include "search/Tmfs.h"

using namespace vorlix;
using vorlix::test::TempDir;

namespace {

std::vector<std::string> fullPaths(const Tmfs& s)
{
    std::vector<std::string> out;
    for (int i = 0; i < s.Count(); ++i)
        out.push_back(s.GetFullPath(i));
    return out;
}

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
    void SetUp() override { store.Threads = GetParam(); }
    Tmfs store;
};

} // namespace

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

    EXPECT_EQ(store.Count(), 3);
    EXPECT_EQ(fullPaths(store), (std::vector<std::string>{d1 / "wurzel.txt", d1 / "nur/ordner/tief.txt",
                                                          d2 / "zwei.txt"}));
    // Only folders with a hit are entered, each with a trailing "/".
    EXPECT_EQ(store.FolderNames, (std::vector<std::string>{d1.path() + "/", d1.path() + "/nur/ordner/",
                                                           d2.path() + "/"}));
    EXPECT_EQ(store.FolderCount, 3);
    EXPECT_EQ(store.TotalFolders, 5 + 1);
    EXPECT_EQ(store.TotalFiles, 3);
    EXPECT_EQ(store.Item(2).FileSize, 2);
    EXPECT_EQ(store.Item(0).FileAttributes, uint32_t(faArchive));
    EXPECT_EQ(store.GetFullPath(store.Count()), "");
    EXPECT_EQ(store.GetFolderName(store.FolderCount), "");
}

TEST_P(TmfsStore, DatesSizesAndUnknownDates)
{
    TempDir d;
    const std::string old = d.write("alt.txt", "x");
    struct timespec times[2] = {{0, UTIME_OMIT}, {315532799, 0}}; // 1979-12-31 23:59:59 UTC
    ASSERT_EQ(::utimensat(AT_FDCWD, old.c_str(), times, 0), 0);
    const int fd = ::open((d / "gross.bin").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, (5LL << 30) + 7), 0);
    ::close(fd);

    {
        vorlix::test::TimeZone utc("UTC");
        run(store, myFFRecr{}, {d.path()});
    }
    ASSERT_EQ(store.Count(), 2);
    std::string scratch;
    for (int i = 0; i < store.Count(); ++i) {
        const TFileObject& h = store.Item(i);
        if (h.FileName() == "alt.txt") {
            EXPECT_EQ(ColumnText(store, i, 2, scratch), "unbekannt");
            EXPECT_EQ(h.FileDate, 0.0);
        } else {
            EXPECT_EQ(h.FileSize, (5LL << 30) + 7);
            EXPECT_EQ(ColumnText(store, i, 2, scratch).size(), 16u);
            EXPECT_GT(h.FileDate, 45000.0);
        }
    }
}

TEST_P(TmfsStore, DeleteItemsKeepsTheOthersInOrder)
{
    TempDir d;
    for (const char* n : {"A", "B", "C", "D", "E"})
        d.write(n, "x");
    run(store, myFFRecr{}, {d.path()});
    store.SortByColumn(0, true);
    store.DeleteItems({1, 3, -1});
    ASSERT_EQ(store.Count(), 3);
    EXPECT_EQ(store.Item(0).FileName(), "A");
    EXPECT_EQ(store.Item(1).FileName(), "C");
    EXPECT_EQ(store.Item(2).FileName(), "E");
    EXPECT_EQ(store.FolderCount, 1);

    store.SetFileName(1, "neu-c");
    EXPECT_EQ(store.GetFullPath(1), d / "neu-c");
    store.Clear();
    EXPECT_EQ(store.Count(), 0);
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
    EXPECT_TRUE(store.CancelSearch);
}

TEST_P(TmfsStore, ContentPollCancelsInsideOneFile)
{
    TempDir d;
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
    ASSERT_EQ(expected.size(), 43u);
    EXPECT_EQ(places(store), expected);
    EXPECT_TRUE(store.TextSearched());

    const auto at = [&](const std::string& rel) {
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
