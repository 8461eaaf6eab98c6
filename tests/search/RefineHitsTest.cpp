/*
 * Tests that refining a filled hit store with new criteria keeps exactly what a fresh search with
 * those criteria would find, in the store's existing order. The helpers fill a Tmfs through
 * RunSearch, then run RefineHits over it and hand the result back with TakeRefined, so a refine
 * always works on a list from an earlier search. Text refines must carry the same line, offset and
 * archive member a search records. Hits whose files vanished are dropped and reported only when a
 * test needs the file. A cancel, whether at progress or in the middle of reading content, yields
 * no result to take.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>

#include "ArchiveWriter.h"
#include "TempDir.h"
#include "WalkRecorder.h"
#include "platform/FileAttributes.h"
#include "search/RefineHits.h"
#include "search/Tmfs.h"

using namespace vorlix;
using vorlix::test::ArchiveFormat;
using vorlix::test::MakeArchive;
using vorlix::test::HitPaths;
using vorlix::test::TempDir;

namespace fs = std::filesystem;

namespace {

// The criteria arrive by value, so setting the single root folder here never changes the caller's
// copy, which the order test reuses for several searches.
void search(Tmfs& store, myFFRecr criteria, const std::string& folder)
{
    criteria.Folders = {folder};
    store.RunSearch(criteria);
}

// Refines the store in place; false when the refine gave nothing to take.
bool refine(Tmfs& store, const myFFRecr& criteria, int threads = 1)
{
    RefineHits refine(store, criteria);
    refine.Threads = threads;
    // An empty optional means the refine ended without a result, which is what a cancel gives; the
    // store is then left untouched and false is returned.
    std::optional<RefinedHits> kept = refine.Run();
    if (!kept)
        return false;
    store.TakeRefined(std::move(*kept));
    return true;
}

const HitPlace* placeOf(const Tmfs& store, const std::string& path)
{
    // Linear scan by full path; nullptr when no hit in the store has that path.
    for (int i = 0; i < store.Count(); ++i)
        if (store.GetFullPath(i) == path)
            return store.PlaceOf(i);
    return nullptr;
}

// 2001-01-01 00:00:00 UTC.
constexpr time_t kOld = 978307200;

// Over 256 hits in several folders, so that each thread gets work of its own.
class RefineOrder : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // 3 folders of 300 files make 900 hits, plus the hidden file below for 901. Stems cycle by
        // i % 3 and odd i get ".txt". Each file is (i % 10) * 100 bytes, so 0 to 900. Every 25th
        // file is read-only, and every 4th gets mtime kOld + i; for example i = 100 in a folder
        // gets kOld + 100, inside the date-window case.
        for (const char* folder : {"a", "b", "c/d"}) {
            for (int i = 0; i < 300; ++i) {
                const char* stem = i % 3 == 0 ? "Bericht" : i % 3 == 1 ? "notiz" : "BILD";
                const std::string name = std::string(folder) + "/" + stem + std::to_string(i) + (i % 2 ? ".txt" : ".log");
                const std::string path = tree.write(name, std::string(static_cast<size_t>(i % 10) * 100, 'x'));
                if (i % 25 == 0)
                    fs::permissions(path, fs::perms::owner_write, fs::perm_options::remove);
                if (i % 4 == 0) {
                    const struct timespec times[2] = {{kOld, 0}, {kOld + i, 0}};
                    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
                }
            }
        }
        tree.write("a/.versteckt.txt", "x");
    }
    TempDir tree;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Threads, RefineOrder, ::testing::Values(1, 2, 8),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "Threads"; });

// Refining the hits of a search that found every file gives what a search with
// the new criteria finds, in the order the list had.
TEST_P(RefineOrder, KeepsWhatASearchWouldFindInTheListsOrder)
{
    myFFRecr everything;
    // With hidden entries included, the base search sees all 901 files, including
    // a/.versteckt.txt.
    everything.DoHidden = true;
    const auto with = [&](auto change) {
        myFFRecr c = everything;
        change(c);
        return c;
    };
    const struct {
        const char* name;
        myFFRecr criteria;
    } cases[] = {
        {"names", with([](myFFRecr& c) { c.IncludeMasks = "*.txt"; })},
        {"names and exclusion", with([](myFFRecr& c) { c.IncludeMasks = "*.txt;*.log"; c.ExcludeMasks = "notiz*;*5.*"; })},
        {"case rule for names", with([](myFFRecr& c) { c.IncludeMasks = "BILD*;bericht1*"; c.CmpCaseSensitive = true; })},
        {"size bounds", with([](myFFRecr& c) { c.MinSize = 300; c.MaxSize = 500; })},
        {"attributes", with([](myFFRecr& c) { c.Attributes = faReadOnly; c.FilesInclude = true; })},
        {"date window", with([](myFFRecr& c) { c.Date.From = kOld + 100; c.Date.To = kOld + 200; })},
        {"hidden entries left out", with([](myFFRecr& c) { c.IncludeMasks = "*.txt"; c.DoHidden = false; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tmfs store;
        search(store, everything, tree.path());
        // Sorted by size, descending: an order no walk gives.
        store.SortByColumn(3, false);
        // The expected result is this sorted list filtered to the fresh search's paths, so a
        // refine that re-sorted by path or by walk order would fail.
        const std::vector<std::string> before = HitPaths(store);
        ASSERT_EQ(before.size(), 901u);

        Tmfs searched;
        search(searched, c.criteria, tree.path());
        const std::vector<std::string> found = HitPaths(searched);
        const std::set<std::string> wanted(found.begin(), found.end());
        // Each case must keep some hits and drop others; otherwise keeping the order would prove
        // nothing.
        ASSERT_FALSE(wanted.empty());
        ASSERT_LT(wanted.size(), before.size());

        ASSERT_TRUE(refine(store, c.criteria, GetParam()));
        std::vector<std::string> expected;
        std::copy_if(before.begin(), before.end(), std::back_inserter(expected),
                     [&](const std::string& p) { return wanted.count(p) != 0; });
        EXPECT_EQ(HitPaths(store), expected);
        // No file changed between search and refine, so nothing may be reported as skipped.
        EXPECT_TRUE(store.Skipped().Empty());
    }
}

TEST(RefineHits, TextGivesThePlacesASearchGivesAndNameRefinesKeepThem)
{
    TempDir tree;
    tree.write("eins.txt", "Zeile eins\nnoch eine\nhier ist Ärger\n");
    tree.write("zwei.txt", "kein Treffer hier");
    tree.write("ordner/drei.txt", "ärger gleich am Anfang");
    tree.write("vier.zip", MakeArchive(ArchiveFormat::ZipDeflate, {{"innen/notiz.txt", "\n\nviel ärger im Archiv"}}));
    Tmfs store;
    search(store, myFFRecr(), tree.path());
    ASSERT_EQ(store.Count(), 4);
    // The base search had no FindString, so the store records no text search until the text
    // refine.
    EXPECT_FALSE(store.TextSearched());

    myFFRecr text;
    text.FindString = "ärger";
    text.Documents = true;
    Tmfs searched;
    search(searched, text, tree.path());
    ASSERT_TRUE(refine(store, text, 2));

    // zwei.txt has no "ärger" and is dropped. eins.txt keeps its hit, though its text reads
    // "Ärger", matched without the case rule.
    EXPECT_EQ(store.Count(), 3);
    EXPECT_TRUE(store.TextSearched());
    EXPECT_EQ(store.SearchedText(), "ärger");
    for (const std::string& path : HitPaths(store)) {
        SCOPED_TRACE(path);
        const HitPlace* refined = placeOf(store, path);
        const HitPlace* found = placeOf(searched, path);
        ASSERT_NE(refined, nullptr);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(refined->line, found->line);
        EXPECT_EQ(refined->offset, found->offset);
        EXPECT_EQ(refined->Text(), found->Text());
        EXPECT_EQ(refined->Where(), found->Where());
    }
    EXPECT_EQ(placeOf(store, tree / "eins.txt")->line, 3u);
    EXPECT_EQ(placeOf(store, tree / "vier.zip")->Where(), "innen/notiz.txt");

    // Without a text the hits keep the places of the last one.
    myFFRecr names;
    names.IncludeMasks = "*.zip;eins*";
    // These criteria have no FindString, so the refine filters by name only and leaves
    // SearchedText and each hit's place as the text refine set them.
    ASSERT_TRUE(refine(store, names));
    EXPECT_EQ(store.Count(), 2);
    EXPECT_EQ(store.SearchedText(), "ärger");
    ASSERT_NE(placeOf(store, tree / "vier.zip"), nullptr);
    EXPECT_EQ(placeOf(store, tree / "vier.zip")->line, 3u);
    EXPECT_EQ(placeOf(store, tree / "eins.txt")->Text(), "hier ist Ärger");
}

// A name is judged from the list; a test that needs the file finds it gone,
// drops the hit and reports it, as a walk reports a file that vanished.
TEST(RefineHits, HitsWhoseFilesWentAway)
{
    myFFRecr byName, bySize, byText;
    byName.IncludeMasks = "*.txt";
    bySize.MinSize = 1;
    byText.FindString = "inhalt";
    const struct {
        const char* name;
        const myFFRecr& criteria;
        std::vector<std::string> kept;
        std::vector<std::string> reported;
    } cases[] = {
        {"by name: nothing read", byName, {"bleibt.txt", "ordner/auch.txt", "weg.txt"}, {}},
        {"by size", bySize, {"bleibt.txt"}, {"ordner/auch.txt", "weg.txt"}},
        {"by text", byText, {"bleibt.txt"}, {"ordner/auch.txt", "weg.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tree;
        // Every file holds "inhalt", so the text case would match all three if they still existed.
        // Two are removed after the search and before the refine.
        for (const char* name : {"bleibt.txt", "weg.txt", "ordner/auch.txt"})
            tree.write(name, "inhalt");
        Tmfs store;
        search(store, myFFRecr(), tree.path());
        store.SortByColumn(0, true);
        ASSERT_EQ(store.Count(), 3);
        fs::remove(tree / "weg.txt");
        fs::remove_all(tree / "ordner");

        ASSERT_TRUE(refine(store, c.criteria));
        std::vector<std::string> kept, reported;
        for (const std::string& p : HitPaths(store))
            kept.push_back(p.substr(tree.path().size() + 1));
        // In the name-only case no file is opened, so the vanished hits stay and nothing is
        // reported. The size and text cases must touch the file, so they drop the hit and report
        // it as Vanished.
        for (const SkippedItem& item : store.Skipped().Items()) {
            reported.push_back(item.path.substr(tree.path().size() + 1));
            EXPECT_EQ(item.reason, SkipReason::Vanished);
        }
        std::sort(kept.begin(), kept.end());
        std::sort(reported.begin(), reported.end());
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(reported, c.reported);
    }
}

TEST(RefineHits, CancelGivesNothingToTake)
{
    TempDir tree;
    for (int i = 0; i < 600; ++i)
        tree.write("f" + std::to_string(i) + ".txt", "x");
    // 3 MiB of 'a' before "ende" means a text search must read through many 64 KiB polls, 48 of
    // them, before it could find the text.
    tree.write("gross.txt", std::string(3 << 20, 'a') + "ende");
    const struct {
        const char* name;
        const char* text;
        bool atProgress; // else within the large file's content
    } cases[] = {
        {"between hits", "", true},
        {"within a file's content", "ende", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tmfs store;
        search(store, myFFRecr(), tree.path());
        myFFRecr criteria;
        criteria.IncludeMasks = "*.txt";
        criteria.FindString = c.text;
        RefineHits refine(store, criteria);
        std::atomic<bool> cancel{false};
        refine.Cancel = &cancel;
        refine.ContentPollBytes = 64 << 10;
        int asked = 0;
        // With an empty text no content is read, so the cancel can only come from a progress call
        // between hits.
        if (c.atProgress)
            refine.OnProgress = [&](const std::string&, int64_t, int64_t) { ++asked, cancel = true; };
        else
            refine.OnContentPoll = [&] { ++asked, cancel = true; };
        EXPECT_FALSE(refine.Run().has_value());
        // The large file is not read to its end after the cancel.
        EXPECT_GE(asked, 1);
        // At most two polls after the first cancel shows that reading of the large file stopped
        // instead of running through its remaining polls.
        if (!c.atProgress) {
            EXPECT_LE(asked, 2);
        }
    }
}
