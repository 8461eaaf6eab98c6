// What the walker could not search, and why; trees of any depth.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "DeepTree.h"
#include "TempDir.h"
#include "UnprivilegedWalk.h"
#include "WalkRecorder.h"
#include "search/TMyFF.h"
#include "search/Tmfs.h"

using namespace vorlix;
using namespace vorlix::test;

namespace {

// A serial walk from start that records the accepted files and the skipped items,
// both relative to the start folder and sorted; tests may set more on it first.
struct Walk {
    TMyFF ff;
    WalkRecorder record;
    std::string root;
    std::vector<std::string> files;
    std::vector<std::string> skipped; // "path: reason"

    Walk(const myFFRecr& criteria, std::string start)
        : ff(criteria)
        , record(start)
        , root(std::move(start))
    {
        record.Attach(ff);
    }
    Walk& Run()
    {
        ff.FindFiles(root);
        files = record.Files();
        skipped = record.Skipped();
        return *this;
    }
    std::string Text() const { return record.Text(); }
};

myFFRecr textCriteria(const std::string& text)
{
    myFFRecr c;
    c.FindString = text;
    return c;
}

} // namespace

using WalkerReportAsUser = UnprivilegedWalk;

TEST_F(WalkerReportAsUser, UnreadableFoldersAndFilesWithTheirReason)
{
    TempDir d;
    d.write("offen/a.txt", "inhalt");
    d.write("zu/b.txt", "inhalt");
    d.write("nurliste/c.txt", "inhalt");
    d.mkdir("nurliste/tief");
    d.write("geheim.txt", "inhalt");
    Unlistable(d / "zu");
    ListOnly(d / "nurliste");
    Unreadable(d / "geheim.txt");

    const auto walked = AsUser(d.path(), [&] {
        std::string out;
        out += Walk(textCriteria("inhalt"), d.path()).Run().Text(); // content test
        out += "--\n";
        myFFRecr sized;
        sized.MinSize = 1;
        out += Walk(sized, d.path()).Run().Text(); // size test: a stat each
        return out;
    });
    if (!walked)
        GTEST_SKIP() << Why();
    const std::string expected = "F offen/a.txt\n"
                                 "S geheim.txt: keine Berechtigung\n"
                                 "S nurliste/c.txt: keine Berechtigung\n"
                                 "S nurliste/tief: keine Berechtigung\n"
                                 "S zu: keine Berechtigung\n";
    const std::string sizedExpected = "F geheim.txt\n"
                                      "F offen/a.txt\n"
                                      "S nurliste/c.txt: keine Berechtigung\n"
                                      "S nurliste/tief: keine Berechtigung\n"
                                      "S zu: keine Berechtigung\n";
    EXPECT_EQ(*walked, expected + "--\n" + sizedExpected);
}

TEST(WalkerReport, EntriesThatVanishDuringTheWalk)
{
    TempDir d;
    d.mkdir("weg");            // removed after it was listed, before it is entered
    d.write("bleibt/x.txt", "x");
    d.mkdir("leer");           // removed while it is listed
    Walk w(myFFRecr{}, d.path());
    w.ff.OnAddPath = [&](void*, const std::string& folder, const FindData& b) {
        if (b.Name() == "weg")
            ::rmdir((d / "weg").c_str());
        if (folder == d / "leer/" && b.Name() == ".")
            ::rmdir((d / "leer").c_str());
    };
    w.Run();
    EXPECT_EQ(w.files, std::vector<std::string>{"bleibt/x.txt"});
    EXPECT_EQ(w.skipped, (std::vector<std::string>{"leer: während der Suche verschwunden",
                                                   "weg: während der Suche verschwunden"}));
    EXPECT_EQ(w.ff.AllOrdner, 4); // counted when listed, as always

    // A file that goes while another is searched: the first one read removes the other.
    TempDir f;
    f.write("eins.txt", std::string(64 * 1024, 'x'));
    f.write("zwei.txt", std::string(64 * 1024, 'x'));
    Walk c(textCriteria("gesucht"), f.path());
    c.ff.Searcher.PollBytes = 4096;
    c.ff.Searcher.OnPoll = [&] {
        const std::string reading = c.ff.Searcher.Filename();
        ::unlink((f / (reading == f / "eins.txt" ? "zwei.txt" : "eins.txt")).c_str());
        return true;
    };
    c.Run();
    ASSERT_EQ(c.skipped.size(), 1u);
    EXPECT_TRUE(c.skipped[0] == "eins.txt: während der Suche verschwunden"
                || c.skipped[0] == "zwei.txt: während der Suche verschwunden")
        << c.skipped[0];
    EXPECT_TRUE(c.files.empty());
}

TEST(WalkerReport, LoopsAndPseudoFileSystemsAreNamed)
{
    TempDir d;
    d.write("a/b/datei.txt", "x");
    ASSERT_EQ(::symlink("../..", (d / "a/b/zurueck").c_str()), 0);
    ASSERT_EQ(::symlink(".", (d / "a/hier").c_str()), 0);
    const bool proc = ::access("/proc/self", F_OK) == 0;
    if (proc) {
        ASSERT_EQ(::symlink("/proc", (d / "prozesse").c_str()), 0);
    }
    Walk w(myFFRecr{}, d.path());
    w.Run();
    std::vector<std::string> expected = {"a/b/zurueck: Verknüpfung zurück in einen übergeordneten Ordner",
                                         "a/hier: Verknüpfung zurück in einen übergeordneten Ordner"};
    if (proc)
        expected.push_back("prozesse: Pseudo-Dateisystem nicht durchsucht");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(w.skipped, expected);
    EXPECT_EQ(w.files, std::vector<std::string>{"a/b/datei.txt"});

    // Inside /proc the walk goes on, but follows none of its links.
    if (proc) {
        Walk p(myFFRecr{}, "/proc/self");
        p.ff.OnAddFile = nullptr;
        p.Run();
        EXPECT_NE(std::find(p.skipped.begin(), p.skipped.end(),
                            "cwd: Verknüpfung in einem Pseudo-Dateisystem nicht verfolgt"),
                  p.skipped.end());
    }

    // A start folder that is not there.
    Walk missing(myFFRecr{}, d / "fehlt");
    missing.Run();
    EXPECT_EQ(missing.skipped, std::vector<std::string>{d / "fehlt: Ordner nicht gefunden"});
    EXPECT_EQ(missing.ff.AllOrdner, 1);
}

TEST(WalkerReport, FileFiftyThousandBytesBelowTheStart)
{
    TempDir d;
    TreeRemover remover(d / "t");
    d.mkdir("t");
    // 5,556 folders of 8 letters: a path of 50,000 bytes below the start folder.
    const std::string deepest = MakeDeepChain(d / "t", "abcdefgh", 5556, "ziel.txt", "gesuchter Text");
    ASSERT_GE(deepest.size() - (d / "t").size(), 50000u);

    Walk byName([] { myFFRecr c; c.IncludeMasks = "ziel.txt"; return c; }(), d / "t");
    byName.Run();
    EXPECT_EQ(byName.files, std::vector<std::string>{deepest.substr((d / "t").size() + 1) + "/ziel.txt"});
    EXPECT_TRUE(byName.skipped.empty()) << byName.skipped.front();
    EXPECT_EQ(byName.ff.AllOrdner, 5557);

    Walk byText(textCriteria("GESUCHTER"), d / "t");
    byText.Run();
    EXPECT_EQ(byText.files.size(), 1u);

    // The store keeps the whole path of the hit, with either walker.
    myFFRecr c;
    c.IncludeMasks = "ziel.txt";
    c.Folders = {d / "t"};
    for (int threads : {1, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        Tmfs store;
        store.Threads = threads;
        store.RunSearch(c);
        ASSERT_EQ(store.Count(), 1);
        EXPECT_EQ(store.GetFullPath(0), deepest + "/ziel.txt");
        EXPECT_TRUE(store.Skipped().Empty());
    }
}

// Every level has folders beside the deep one, so the walk comes back to folders
// whose descriptors it gave up, wherever the file system lists them. All threads
// together keep few open.
TEST(WalkerReport, DeepTreeKeepsDescriptorsBoundedAndFindsEverything)
{
    if (::access("/proc/self/fd", R_OK) != 0)
        GTEST_SKIP() << "/proc is not mounted here";
    TempDir d;
    TreeRemover remover(d / "t");
    constexpr int kLevels = 1500;
    ASSERT_TRUE(MakeBranchedChain(d.mkdir("t"), kLevels));

    myFFRecr c;
    c.Folders = {d / "t"};
    const std::string serial = [&] {
        Tmfs store;
        store.Threads = 1;
        store.RunSearch(c);
        return StoreOutcome(store);
    }();
    const struct {
        int threads;
        int most; // descriptors open at once, besides those before the walk
    } walkers[] = {
        {1, 40},         // the deepest 32 and a few for a moment
        {8, 64 + 8 * 3}, // the folders kept (64), and a few each thread has open for a moment
    };
    for (const auto& w : walkers) {
        SCOPED_TRACE(std::to_string(w.threads) + " threads");
        const int before = OpenDescriptorCount();
        int most = 0, events = 0;
        Tmfs store;
        store.Threads = w.threads;
        store.OnProgress = [&](void*, const std::string&, const FindData&) {
            if (++events % 97 == 0)
                most = std::max(most, OpenDescriptorCount());
        };
        store.RunSearch(c);
        EXPECT_EQ(StoreOutcome(store), serial);
        EXPECT_EQ(store.Count(), 2 * kLevels);
        EXPECT_TRUE(store.Skipped().Empty());
        EXPECT_EQ(store.TotalFolders, 1 + 3 * kLevels);
        EXPECT_LT(most - before, w.most) << "descriptors grow with the depth";
        EXPECT_EQ(OpenDescriptorCount(), before);
    }
}

// Swapping a folder for another while the walk is below it: the walk does not
// go back into the stranger when it returns to the folder's other sub-folders.
TEST(WalkerReport, FolderSwappedBelowTheWalkIsNotEnteredAgain)
{
    TempDir d;
    TreeRemover remover(d / "t");
    d.mkdir("t");
    // t/a: a chain deeper than the descriptors kept, and a sibling of it.
    d.mkdir("t/a");
    const std::string chain = MakeDeepChain(d / "t/a", "k", 80);
    d.mkdir("t/a/nachbar");
    d.write("t/a/nachbar/n.txt", "x");
    d.write("fremd/nachbar/boese.txt", "x");
    bool swapped = false;
    Walk w(myFFRecr{}, d / "t");
    w.ff.OnAddPath = [&](void*, const std::string& folder, const FindData& b) {
        if (!swapped && folder == chain + "/" && b.Name() == ".") {
            swapped = true;
            ::rename((d / "t/a").c_str(), (d / "alt").c_str());
            ::rename((d / "fremd").c_str(), (d / "t/a").c_str());
        }
    };
    w.Run();
    ASSERT_TRUE(swapped);
    EXPECT_EQ(std::count(w.files.begin(), w.files.end(), "a/nachbar/boese.txt"), 0);
    // The sibling was listed already; whether it is reached depends on the listing order.
    for (const auto& s : w.skipped)
        EXPECT_EQ(s, "a/nachbar: während der Suche verschwunden");
    TreeRemover oldOne(d / "alt");
}
