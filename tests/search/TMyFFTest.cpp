/*
 * Tests for TMyFF, which walks a folder tree from FindFiles, keeps the counters AllOrdner,
 * AllFiles and FilesFound, and reports entries through handlers such as OnAddPath, OnAddFile and
 * OnScanFile. The criteria come from a myFFRecr given at construction: recursion, hidden entries,
 * size bounds, attribute mask, include masks and a content string. Each test attaches a
 * WalkRecorder to the walker, runs one or more walks, and compares what was recorded and counted.
 * Together the tests cover report order, filtering, link handling, stopping through FindBreak, and
 * reuse of the walker after a handler throws.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "TempDir.h"
#include "WalkRecorder.h"
#include "search/TMyFF.h"

using namespace vorlix;
using vorlix::test::TempDir;
using vorlix::test::WalkRecorder;

TEST(TMyFF, ReportsAFolderCompletelyBeforeItsSubFolders)
{
    TempDir d;
    d.write("eins.txt", "1");
    d.write("a/zwei.txt", "2");
    d.write("a/tief/drei.txt", "3");
    d.mkdir("b");
    const std::string root = d.path() + "/";

    TMyFF ff(myFFRecr{});
    WalkRecorder r(ff);
    ff.FindFiles(d.path());
    // The empty folder b still counts, so the four folders are the root, a, a/tief and b.
    EXPECT_EQ(ff.AllOrdner, 4);
    EXPECT_EQ(ff.AllFiles, 3);
    EXPECT_EQ(ff.FilesFound, 0); // no criterion: no test ran
    EXPECT_EQ(r.Files(), (std::vector<std::string>{root + "a/tief/drei.txt", root + "a/zwei.txt", root + "eins.txt"}));

    // Every folder starts with "." and "..", and a folder's events all come before
    // those of any folder listed after it.
    std::vector<std::string> order;
    for (size_t i = 0; i < r.events.size(); ++i) {
        const auto& e = r.events[i];
        // A change of folder name starts a new group; if that name was seen before, the folder's
        // events were split by another folder's.
        if (order.empty() || order.back() != e.folder) {
            EXPECT_EQ(std::find(order.begin(), order.end(), e.folder), order.end()) << e.folder << " listed twice";
            order.push_back(e.folder);
            // Each group must hold at least two events, "." and "..", before anything else.
            ASSERT_LT(i + 1, r.events.size());
            EXPECT_EQ(e.name, ".");
            EXPECT_EQ(r.events[i + 1].name, "..");
        }
    }
    EXPECT_EQ(order.front(), root);
    EXPECT_LT(std::find(order.begin(), order.end(), root + "a/"), std::find(order.begin(), order.end(), root + "a/tief/"));

    // With RecurseDirs off only the root is listed. The trailing slash on the path yields the same
    // root prefix as the call without it.
    myFFRecr flatOnly;
    flatOnly.RecurseDirs = false;
    TMyFF flatFF(flatOnly);
    WalkRecorder flat(flatFF);
    flatFF.FindFiles(d.path() + "/");
    EXPECT_EQ(flatFF.AllOrdner, 1);
    EXPECT_EQ(flat.Files(), (std::vector<std::string>{root + "eins.txt"}));
}

TEST(TMyFF, HiddenEntriesOnlyWithDoHidden)
{
    TempDir d;
    d.write(".geheim.txt", "x");
    d.write(".ordner/innen.txt", "x");
    d.write("offen.txt", "x");
    for (bool hidden : {false, true}) {
        myFFRecr c;
        c.DoHidden = hidden;
        TMyFF ff(c);
        WalkRecorder r(ff);
        ff.FindFiles(d.path());
        // Without DoHidden the dot-named folder is skipped, so innen.txt is never reached: one
        // file and one folder. With it there are three files and two folders.
        EXPECT_EQ(ff.AllFiles, hidden ? 3 : 1);
        EXPECT_EQ(ff.AllOrdner, hidden ? 2 : 1);
        EXPECT_EQ(r.Files().size(), hidden ? 3u : 1u);
    }
}

TEST(TMyFF, FindBreakInTheFirstFolderStopsTheWalk)
{
    TempDir d;
    for (const char* f : {"a.txt", "b.txt", "c.txt", "s1/x.txt", "s2/y.txt"})
        d.write(f, "x");
    TMyFF ff(myFFRecr{});
    WalkRecorder r(ff);
    // The first entry reported is the root's ".". Setting FindBreak there stops the walk before
    // "..", so exactly one event is recorded.
    ff.OnAddPath = [&](void*, const std::string& p, const FindData& b) {
        r.FolderEntry(p, b);
        ff.FindBreak = true;
    };
    ff.FindFiles(d.path());
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].name, ".");
    EXPECT_TRUE(ff.FindBreak);
}

TEST(TMyFF, SizeBoundsAreInclusiveSixtyFourBitAndSwapped)
{
    TempDir d;
    d.write("100.bin", std::string(100, 'x'));
    d.write("5000.bin", std::string(5000, 'x'));
    d.write("99.bin", std::string(99, 'x'));
    vorlix::test::WriteSparseFile(d / "gross.bin", 5LL << 30);
    const std::string root = d.path() + "/";

    // Both bounds are inclusive, so 100 and 5000 are hits and 99 is not. The 5 GiB sparse file
    // needs 64-bit sizes, because 5 << 30 exceeds 32 bits.
    const struct {
        int64_t min, max;
        std::vector<std::string> hits;
    } cases[] = {
        {100, 5000, {"100.bin", "5000.bin"}},
        {5000, 100, {"100.bin", "5000.bin"}}, // swapped bounds
        {0, 2LL << 30, {"100.bin", "5000.bin", "99.bin"}}, // 5 GiB is more than 2 GiB
        {4LL << 30, INT64_MAX, {"gross.bin"}},
    };
    for (const auto& c : cases) {
        myFFRecr criteria;
        criteria.MinSize = c.min;
        criteria.MaxSize = c.max;
        TMyFF ff(criteria);
        WalkRecorder r(ff);
        ff.FindFiles(d.path());
        std::vector<std::string> expected;
        for (const auto& h : c.hits)
            expected.push_back(root + h);
        EXPECT_EQ(r.Files(), expected) << c.min << ".." << c.max;
    }
}

TEST(TMyFF, AttributeMaskNeedsEveryBit)
{
    TempDir d;
    const std::string ro = d.write("nurlesen.txt", "x");
    const std::string roHidden = d.write(".nurlesen.txt", "x");
    d.write("normal.txt", "x");
    ::chmod(ro.c_str(), 0444);
    ::chmod(roHidden.c_str(), 0444);
    // Either switch turns the same test on; neither inverts it.
    for (bool include : {true, false}) {
        for (bool hidden : {true, false}) {
            myFFRecr c;
            // A file must carry every bit of the mask. Only .nurlesen.txt is both read-only and
            // hidden. Without DoHidden it is not even counted, so AllFiles drops from 3 to 2.
            c.Attributes = faReadOnly | faHidden;
            c.FilesInclude = include;
            c.FilesExclude = !include;
            c.DoHidden = hidden;
            TMyFF ff(c);
            WalkRecorder r(ff);
            ff.FindFiles(d.path());
            EXPECT_EQ(r.Files(), hidden ? std::vector<std::string>{roHidden} : std::vector<std::string>{});
            EXPECT_EQ(ff.AllFiles, hidden ? 3 : 2);
        }
    }
}

TEST(TMyFF, LinksAreFollowedButNeverBackIntoThePath)
{
    TempDir d;
    d.write("a/b/datei.txt", "x");
    d.write("anders/dort.txt", "x");
    ASSERT_EQ(::symlink("../..", (d / "a/b/zurueck").c_str()), 0);   // loop to an ancestor
    ASSERT_EQ(::symlink("../anders", (d / "a/quer").c_str()), 0);    // a sibling: entered
    ASSERT_EQ(::symlink("fehlt", (d / "a/kaputt").c_str()), 0);      // dangling
    myFFRecr c;
    c.IncludeMasks = "*.txt";
    TMyFF ff(c);
    WalkRecorder r(ff);
    ff.FindFiles(d.path());
    const std::string root = d.path() + "/";
    // zurueck leads back to an ancestor of its own path and is not entered. quer leads to a
    // sibling, whose file is reported under the link's path. kaputt dangles and reports nothing.
    EXPECT_EQ(r.Files(), (std::vector<std::string>{root + "a/b/datei.txt", root + "a/quer/dort.txt",
                                                   root + "anders/dort.txt"}));
}

TEST(TMyFF, ContentTestReadsRegularFilesOnly)
{
    TempDir d;
    d.write("mit.txt", "vorher Zwetschgenröster nachher");
    d.write("ohne.txt", "nichts");
    // The FIFO counts in AllFiles but is never opened, so FilesFound is 1, for mit.txt only.
    ASSERT_EQ(::mkfifo((d / "rohr.txt").c_str(), 0600), 0); // opening it would block
    myFFRecr c;
    c.FindString = "Zwetschgenröster";
    TMyFF ff(c);
    WalkRecorder r(ff);
    ff.FindFiles(d.path());
    EXPECT_EQ(r.Files(), (std::vector<std::string>{d / "mit.txt"}));
    EXPECT_EQ(ff.AllFiles, 3);
    EXPECT_EQ(ff.FilesFound, 1);

    // A scan handler replaces the content test and counts every file as containing.
    std::vector<std::string> scanned;
    // Once OnScanFile is set, all three files, including the FIFO, are reported and handed to the
    // handler.
    ff.OnScanFile = [&](void*, const std::string& p, const FindData&) { scanned.push_back(p); };
    r.Clear();
    ff.FindFiles(d.path());
    EXPECT_EQ(r.Files().size(), 3u);
    EXPECT_EQ(scanned.size(), 3u);
}

TEST(TMyFF, HandlerErrorEndsTheWalkAndTheWalkerStaysUsable)
{
    TempDir d;
    d.write("a/x.txt", "x");
    d.write("b/y.txt", "x");
    TMyFF ff(myFFRecr{});
    WalkRecorder r(ff);
    // The throw leaves FindFiles. r.Attach restores the recorder's handlers, which this test
    // replaced, and the next walk finds x.txt and y.txt.
    ff.OnAddFile = [](void*, const std::string&, FindData) { throw std::runtime_error("Abbruch"); };
    EXPECT_THROW(ff.FindFiles(d.path()), std::runtime_error);
    r.Attach(ff);
    ff.FindFiles(d.path());
    EXPECT_EQ(r.Files().size(), 2u);

    TMyFF missingFF(myFFRecr{});
    WalkRecorder missing(missingFF);
    // A root that does not exist still counts as one folder, but no event is reported.
    missingFF.FindFiles(d / "gibt-es-nicht");
    EXPECT_EQ(missingFF.AllOrdner, 1);
    EXPECT_TRUE(missing.events.empty());
}

TEST(TMyFF, LinksOnAPseudoFileSystemAreNotEntered)
{
    // /proc/self/root and /proc/self/cwd lead back to the whole tree.
    if (::access("/proc/self/fd", F_OK) != 0)
        GTEST_SKIP() << "/proc is not mounted here";
    TMyFF ff(myFFRecr{});
    WalkRecorder r(ff);
    // Any path under /proc/self/root or /proc/self/cwd sets FindBreak, which must stay false.
    // /proc/self/fd/ must still appear, so the walk does go into /proc.
    ff.OnAddPath = [&](void*, const std::string& p, const FindData& b) {
        if (p.rfind("/proc/self/root/", 0) == 0 || p.rfind("/proc/self/cwd/", 0) == 0)
            ff.FindBreak = true;
        r.FolderEntry(p, b);
    };
    ff.FindFiles("/proc/self");
    ASSERT_FALSE(r.events.empty());
    EXPECT_FALSE(ff.FindBreak) << r.events.back().folder;
    EXPECT_NE(std::find_if(r.events.begin(), r.events.end(),
                           [](const WalkRecorder::Event& e) { return e.folder == "/proc/self/fd/"; }),
              r.events.end());
}
