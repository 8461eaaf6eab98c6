// The batch operations on real files in temporary folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "InChild.h"
#include "TempDir.h"
#include "batch/BatchOperations.h"

namespace fs = std::filesystem;
using namespace vorlix;
using vorlix::test::InChild;
using vorlix::test::NamesIn;
using vorlix::test::ReadWholeFile;
using vorlix::test::TempDir;
using Strings = std::vector<std::string>;

namespace {

// Reduces each outcome to its Result kind, in input order, so that a whole run is compared in one
// expectation.
std::vector<FileOutcome::Kind> Kinds(const std::vector<FileOutcome>& outcomes)
{
    std::vector<FileOutcome::Kind> kinds;
    for (const FileOutcome& o : outcomes)
        kinds.push_back(o.Result);
    return kinds;
}

} // namespace

TEST(BatchRenames, CaseChangesNeverReplaceAFile)
{
    TempDir dir;
    const Strings paths = {dir.write("MY REPORT.TXT", "1"), dir.write("lower.txt", "2"), dir.write("TAKEN.txt", "3"),
                           dir.write("LINKED.txt", "4")};
    // A different file already holds the lower-case name of TAKEN.txt, so that rename must fail
    // rather than overwrite it.
    dir.write("taken.txt", "other file");
    // The other spelling is a hard link of the same file: a name of its own.
    ASSERT_EQ(::link(paths[3].c_str(), (dir / "linked.txt").c_str()), 0);
    // Lower case traced: MY REPORT.TXT becomes my report.txt (Done), lower.txt is already lower
    // (Unchanged), and TAKEN.txt and LINKED.txt would land on existing names (Failed with EEXIST).
    const std::vector<FileOutcome> out = ChangeNameCase(paths, NameCase::Lower);
    EXPECT_EQ(Kinds(out), (std::vector<FileOutcome::Kind>{FileOutcome::Done, FileOutcome::Unchanged, FileOutcome::Failed,
                                                         FileOutcome::Failed}));
    EXPECT_EQ(out[0].NewName, "my report.txt");
    EXPECT_EQ(out[2].Error, EEXIST);
    EXPECT_EQ(out[3].Error, EEXIST);
    // All six names still exist and each file keeps its content, so no rename replaced another.
    EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"my report.txt", "lower.txt", "TAKEN.txt", "taken.txt",
                                                          "LINKED.txt", "linked.txt"}));
    EXPECT_EQ(ReadWholeFile(dir / "taken.txt"), "other file");
    EXPECT_EQ(ReadWholeFile(dir / "TAKEN.txt"), "3");
    EXPECT_EQ(ReadWholeFile(dir / "my report.txt"), "1");
}

TEST(BatchRenames, ExtensionChanges)
{
    TempDir dir;
    // The sub folder is a real destination for the "./../sub/x" extension below, so the emptiness
    // check at the end shows that the refused extension moved nothing there.
    dir.mkdir("sub");
    const Strings paths = {dir.write("report.old.doc", "1"), dir.write("README", "2"), dir.write("a.txt", "3"),
                           dir.write("b.md", "4")};
    dir.write("b.txt", "taken");
    // Only the last extension is replaced: report.old.doc becomes report.old.txt, README gains
    // .txt, a.txt needs nothing, and b.md fails because b.txt is taken.
    const std::vector<FileOutcome> out = ChangeExtension(paths, ".txt");
    EXPECT_EQ(Kinds(out), (std::vector<FileOutcome::Kind>{FileOutcome::Done, FileOutcome::Done, FileOutcome::Unchanged,
                                                         FileOutcome::Failed}));
    EXPECT_EQ(out[0].NewName, "report.old.txt");
    EXPECT_EQ(out[1].NewName, "README.txt");
    EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"report.old.txt", "README.txt", "a.txt", "b.md", "b.txt", "sub"}));
    EXPECT_EQ(ReadWholeFile(dir / "b.txt"), "taken");

    // An extension with a "/" would move the file elsewhere, one with a NUL would
    // be cut short by the system: refused.
    for (const std::string_view extension : {std::string_view("./../sub/x"), std::string_view(".t\0xt", 5)}) {
        // The second literal is built with an explicit length of five, so the embedded NUL stays
        // part of the extension.
        const std::vector<FileOutcome> refused = ChangeExtension({dir / "b.md"}, extension);
        EXPECT_EQ(Kinds(refused), std::vector<FileOutcome::Kind>{FileOutcome::Failed});
        EXPECT_EQ(refused[0].Error, EINVAL);
    }
    EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"report.old.txt", "README.txt", "a.txt", "b.md", "b.txt", "sub"}));
    EXPECT_TRUE(NamesIn(dir / "sub").empty());

    const std::vector<FileOutcome> gone = ChangeExtension({dir / "gone.md"}, ".txt");
    // A source that does not exist fails with ENOENT.
    EXPECT_EQ(gone[0].Error, ENOENT);
}

TEST(BatchCopy, SubfoldersSkipHiddenOnesAndNeverLoop)
{
    TempDir dir;
    dir.mkdir("t/a/a1/a11");
    dir.mkdir("t/b");
    // Names starting with a dot are hidden; neither .hidden nor its below folder may appear in the
    // expected list.
    dir.mkdir("t/.hidden/below");
    dir.write("t/file.txt");
    // up points back to t/a, an ancestor; following it would repeat a, a1 and a11 without end.
    ASSERT_EQ(::symlink("..", (dir / "t/a/a1/up").c_str()), 0);     // back into an ancestor
    ASSERT_EQ(::symlink("../b", (dir / "t/a/to-b").c_str()), 0);      // a folder met elsewhere
    // A link to nothing must be passed over without ending the walk.
    ASSERT_EQ(::symlink("/nonexistent", (dir / "t/dangling").c_str()), 0);
    dir.mkdir("elsewhere/e1");
    // ext leads outside t; unlike the loop and the second path to b, it is followed, so
    // elsewhere/e1 appears below it.
    ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "t/b/ext").c_str()), 0);

    Strings folders;
    // The start folder itself is not collected, and the results carry no trailing slash although
    // the start has one.
    CollectSubfolders(dir / "t/", folders);
    const std::string t = dir / "t";
    // Each folder once, each before its own sub-folders; which of a/to-b and b
    // holds the folder b depends on the listing order.
    std::set<std::string> got(folders.begin(), folders.end());
    EXPECT_EQ(got.size(), folders.size());
    const bool viaLink = got.count(t + "/a/to-b") > 0;
    const std::string b = viaLink ? t + "/a/to-b" : t + "/b";
    const std::set<std::string> expected = {t + "/a", t + "/a/a1", t + "/a/a1/a11", b, b + "/ext", b + "/ext/e1"};
    EXPECT_EQ(got, expected);
    // For every pair with j before i, folders[j] must not start with folders[i] plus "/": rfind at
    // position 0 is a prefix test, so an ancestor listed after its descendant fails.
    for (size_t i = 0; i < folders.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(folders[j].rfind(folders[i] + "/", 0), 0u) << folders[i] << " after " << folders[j];

    // Without recursion the target is only the folder itself; with it, t comes first, followed by
    // the six collected folders, which makes seven.
    EXPECT_EQ(TargetFolders(t, false), Strings{t});
    const Strings all = TargetFolders(t, true);
    ASSERT_EQ(all.size(), 7u);
    EXPECT_EQ(all.front(), t);
}

TEST(BatchCopy, EveryFileIntoEveryFolder)
{
    TempDir dir;
    const Strings files = {dir.write("src/one.txt", "1"), dir.write("src/two.txt", "2"), dir.write("x/one.txt", "later")};
    const Strings folders = {dir.mkdir("t"), dir.mkdir("t/s1"), dir.mkdir("t/s2"), dir / "src"};
    Strings order;
    CopyObserver observer;
    // BeforeCopy numbers the copies file by file across all folders: one.txt takes 0 to 3, and
    // two.txt starts at 4.
    observer.BeforeCopy = [&](const std::string& source, size_t index) {
        order.push_back(std::to_string(index) + ":" + std::string(NamePart(source)));
        return true;
    };
    ExistingFiles existing = FindExistingFiles(files, folders);
    // Replace is on, yet the copy of x/one.txt below still never overwrites the one.txt made
    // earlier in this run.
    existing.Replace = true;
    const CopyRun run = CopyToFolders(files, folders, existing, observer);
    EXPECT_FALSE(run.Cancelled);
    EXPECT_TRUE(run.UnopenedSource.empty());
    ASSERT_EQ(run.Outcomes.size(), 12u);
    // Outcome i is file i / 4 into folder i % 4, so outcome 3 is src/one.txt into src and outcome
    // 7 is src/two.txt into src.
    EXPECT_EQ(order.front(), "0:one.txt");
    EXPECT_EQ(order[4], "4:two.txt");
    // Into its own folder: skipped, never truncated.
    EXPECT_EQ(run.Outcomes[3].Status, CopyStatus::SameFile);
    EXPECT_EQ(run.Outcomes[7].Status, CopyStatus::SameFile);
    // Of two files with one name neither replaces the other, in the source folder
    // neither: the later gets the copy name, and the run lists it.
    for (const std::string& folder : {dir / "t", dir / "t/s1", dir / "t/s2", dir / "src"}) {
        EXPECT_EQ(ReadWholeFile(folder + "/one.txt"), "1") << folder;
        EXPECT_EQ(ReadWholeFile(folder + "/one - Kopie.txt"), "later") << folder;
        EXPECT_EQ(ReadWholeFile(folder + "/two.txt"), "2") << folder;
    }
    // x/one.txt gets a copy name in every folder, including src, where src/one.txt itself stands.
    EXPECT_EQ(run.Renamed, (std::vector<RenamedCopy>{{files[2], dir / "t/one - Kopie.txt"},
                                                     {files[2], dir / "t/s1/one - Kopie.txt"},
                                                     {files[2], dir / "t/s2/one - Kopie.txt"},
                                                     {files[2], dir / "src/one - Kopie.txt"}}));
    // Twelve pairs minus the two same-file ones leave ten copies.
    EXPECT_EQ(run.Copied, 10u);
    EXPECT_TRUE(run.Failures.empty());
}

TEST(BatchCopy, AnUnopenedSourceEndsTheRunAndCancelStopsIt)
{
    TempDir dir;
    const Strings files = {dir.write("a.txt", "a"), dir / "missing.txt", dir.write("c.txt", "c")};
    const Strings folders = {dir.mkdir("t1"), dir.mkdir("t2")};
    // With no observer or existing files, a.txt goes into both folders, then missing.txt cannot be
    // opened and ends the run with three outcomes, so c.txt is never copied.
    const CopyRun run = CopyToFolders(files, folders);
    EXPECT_EQ(run.UnopenedSource, dir / "missing.txt");
    EXPECT_EQ(run.SourceError, ENOENT);
    EXPECT_EQ(run.Outcomes.size(), 3u);
    EXPECT_EQ(NamesIn(dir / "t1"), std::set<std::string>{"a.txt"});
    EXPECT_EQ(NamesIn(dir / "t2"), std::set<std::string>{"a.txt"});

    CopyObserver stopAtThird;
    // BeforeCopy declines index 2, the copy into u3, which cancels the run after two outcomes; the
    // {} passes empty existing files.
    stopAtThird.BeforeCopy = [](const std::string&, size_t index) { return index < 2; };
    const CopyRun cancelled = CopyToFolders({dir / "c.txt"}, {dir.mkdir("u1"), dir.mkdir("u2"), dir.mkdir("u3")}, {},
                                            stopAtThird);
    EXPECT_TRUE(cancelled.Cancelled);
    EXPECT_EQ(cancelled.Outcomes.size(), 2u);
    EXPECT_TRUE(NamesIn(dir / "u3").empty());
}

// A cancel reaches into the copy of a large file: it stops there and leaves
// neither the copy nor its temporary; the copies made before stay.
TEST(BatchCopy, ACancelStopsInsideALargeFileAndLeavesNothingOfIt)
{
    TempDir dir;
    const std::string big = dir.write("src/gross.bin");
    // Extends the empty file to 64 MiB (64 << 20 = 67108864 bytes) of zeros.
    ASSERT_EQ(::truncate(big.c_str(), 64 << 20), 0);
    const Strings files = {dir.write("src/klein.txt", "k"), big, dir.write("src/danach.txt", "d")};
    const std::string target = dir.mkdir("t");
    std::atomic<bool> cancel{false};
    uint64_t bytesAtCancel = 0;
    CopyObserver observer;
    observer.Cancel = &cancel;
    // klein.txt is one byte, so the first count above 1000 arrives while gross.bin is being
    // copied; the cancel is set only once.
    observer.Bytes = [&](uint64_t bytes) {
        if (bytes > 1000 && !cancel) { // inside the large file
            bytesAtCancel = bytes;
            cancel = true;
        }
    };
    const CopyRun run = CopyToFolders(files, {target}, {}, observer);
    EXPECT_TRUE(run.Cancelled);
    EXPECT_LT(bytesAtCancel, uint64_t{64} << 20) << "the cancel came before the end of the file";
    // Only klein.txt was copied: danach.txt comes after the cancel, and a cancel counts as no
    // failure.
    EXPECT_EQ(run.Copied, 1u);
    EXPECT_TRUE(run.Failures.empty());
    EXPECT_EQ(NamesIn(target), std::set<std::string>{"klein.txt"});

    // cancel is still true, so the drop copy of the same file reports Cancelled as well and adds
    // nothing.
    const DropCopy drop = CopyIntoFolder({big}, target, {}, observer);
    EXPECT_TRUE(drop.Cancelled);
    EXPECT_TRUE(drop.Failures.empty());
    EXPECT_EQ(NamesIn(target), std::set<std::string>{"klein.txt"});
}

TEST(BatchCopy, FilesThereBeforeTheCopyAreFoundOnce)
{
    TempDir dir;
    const Strings files = {dir.write("src/one.txt", "1"), dir.write("src/two.txt", "2"), dir.write("x/one.txt", "later")};
    dir.write("t/one.txt", "old");
    dir.mkdir("t/s");
    // t/one.txt is the user's; src/one.txt is a source, but the other one.txt
    // would replace it; src/two.txt would only be copied onto itself.
    const ExistingFiles existing = FindExistingFiles(files, {dir / "t", dir / "t/s", dir / "src", dir / "t/"});
    // The folder list holds t twice, the second time with a trailing slash, yet t/one.txt is
    // reported once.
    EXPECT_EQ(existing.Paths, (std::set<std::string>{dir / "t/one.txt"}));
    // The files themselves are no one's to replace: not asked about.
    EXPECT_EQ(existing.Hits, (std::set<std::string>{dir / "src/one.txt", dir / "src/two.txt"}));
    EXPECT_FALSE(existing.Replace);
    // Sources that meet only their own folder and an empty t/s leave nothing to ask about, so
    // Count is zero although the sources themselves are seen there.
    EXPECT_EQ(FindExistingFiles({files[0], files[1]}, {dir / "src", dir / "t/s"}).Count(), 0u);
}

TEST(BatchCopy, FilesThereBeforeAreReplacedOnlyWhenTheUserSaysSo)
{
    // Runs the same copy once with Replace on and once with it off, each time in fresh folders.
    for (const bool replace : {true, false}) {
        TempDir dir;
        const Strings files = {dir.write("src/one.txt", "1"), dir.write("x/one.txt", "later"), dir.write("src/two.txt", "2")};
        dir.write("t/one.txt", "old");
        const Strings folders = {dir / "t", dir.mkdir("t/s")};
        ExistingFiles existing = FindExistingFiles(files, folders);
        ASSERT_EQ(existing.Count(), 1u);
        existing.Replace = replace;
        // A file that turns up while the run goes on is never replaced.
        CopyObserver observer;
        // Fires before each of src/two.txt's two copies; the exists check makes it write
        // t/s/two.txt only before the first one, the copy into t.
        observer.BeforeCopy = [&](const std::string& source, size_t) {
            if (source == files[2] && !fs::exists(dir / "t/s/two.txt"))
                dir.write("t/s/two.txt", "appeared");
            return true;
        };
        const CopyRun run = CopyToFolders(files, folders, existing, observer);
        // "Ersetzen" lets the first copy replace the user's file; the second file
        // of that name never replaces the first one's copy.
        EXPECT_EQ(ReadWholeFile(dir / "t/one.txt"), replace ? "1" : "old") << replace;
        // With Replace off, both copies into t named one.txt are skipped, src/one.txt and
        // x/one.txt alike; with Replace on, neither is.
        EXPECT_EQ(run.Skipped, replace ? 0u : 2u);
        EXPECT_EQ(ReadWholeFile(dir / "t/s/one.txt"), "1");
        EXPECT_EQ(ReadWholeFile(dir / "t/s/one - Kopie.txt"), "later");
        EXPECT_EQ(ReadWholeFile(dir / "t/two.txt"), "2");
        EXPECT_EQ(ReadWholeFile(dir / "t/s/two.txt"), "appeared");
        // The only failure is the file that appeared during the run, and that file keeps its
        // content.
        ASSERT_EQ(run.Failures.size(), 1u);
        EXPECT_EQ(run.Failures[0].Path, dir / "t/s/two.txt");
        EXPECT_EQ(run.Failures[0].Reason, "eine Datei dieses Namens ist während des Kopierens entstanden");
        if (replace) {
            EXPECT_EQ(ReadWholeFile(dir / "t/one - Kopie.txt"), "later");
            EXPECT_EQ(NamesIn(dir / "t"), (std::set<std::string>{"one.txt", "one - Kopie.txt", "two.txt", "s"}));
        } else {
            EXPECT_EQ(NamesIn(dir / "t"), (std::set<std::string>{"one.txt", "two.txt", "s"}));
        }
        EXPECT_EQ(NamesIn(dir / "t/s"), (std::set<std::string>{"one.txt", "one - Kopie.txt", "two.txt"}));
    }
}

TEST(BatchCopy, FailedCopiesCarryTheirReason)
{
    TempDir dir;
    const Strings files = {dir.write("src/big.bin", std::string(256 * 1024, 'b')), dir.write("src/one.txt", "1")};
    dir.mkdir("t/one.txt"); // a folder where the copy should go
    ExistingFiles existing = FindExistingFiles(files, {dir / "t"});
    existing.Replace = true;
    // Under a file size limit, as a full disk or a quota refuses writes.
    const int code = InChild([&] {
        // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
        // process.
        std::signal(SIGXFSZ, SIG_IGN);
        // A 64 KiB soft and hard limit: big.bin, at 256 KiB, cannot fit, while one.txt is refused
        // because a folder holds its name.
        const rlimit limit{64 * 1024, 64 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 10;
        const CopyRun run = CopyToFolders(files, {dir / "t"}, existing);
        const std::vector<CopyFailure> expected = {{dir / "t/big.bin", "Datei zu groß für das Ziel"},
                                                   {dir / "t/one.txt", "vorhandene Datei ist schreibgeschützt, "
                                                                       "versteckt oder keine gewöhnliche Datei"}};
        return run.Failures == expected ? 0 : 1;
    });
    // The lambda ran under InChild; its code is 10 when the limit could not be set, 1 on a
    // mismatch and 0 on a match.
    EXPECT_EQ(code, 0);
    // Afterwards t holds only the folder one.txt, so no part of big.bin was left behind.
    EXPECT_EQ(NamesIn(dir / "t"), std::set<std::string>{"one.txt"});
}

TEST(BatchCopy, DropCopiesNeverReplaceAndTakeFreeNames)
{
    TempDir dir;
    const Strings files = {dir.write("src/a.txt", "new a"), dir.write("src/b", "new b")};
    dir.write("t/a.txt", "old a");
    dir.write("t/a - Kopie.txt", "old copy");
    // a.txt and a - Kopie.txt are taken, so the copy of a.txt goes to the first free numbered
    // name; b is free and keeps its name.
    DropCopy run = CopyIntoFolder(files, dir / "t");
    ASSERT_EQ(run.Outcomes.size(), 2u);
    EXPECT_EQ(run.Outcomes[0].NewName, "a - Kopie (2).txt");
    EXPECT_EQ(run.Outcomes[1].NewName, "b");
    EXPECT_EQ(ReadWholeFile(dir / "t/a.txt"), "old a");
    EXPECT_EQ(ReadWholeFile(dir / "t/a - Kopie.txt"), "old copy");
    EXPECT_EQ(ReadWholeFile(dir / "t/a - Kopie (2).txt"), "new a");

    // Told of the files there before: those are left alone or replaced, as the
    // user answered; a second file of one name still gets a name of its own.
    const Strings again = {files[0], files[1], dir.write("x/a.txt", "other a")};
    ExistingFiles existing = FindExistingFiles(again, {dir / "t"});
    // t/b counts as there before because the first drop put it there.
    EXPECT_EQ(existing.Paths, (std::set<std::string>{dir / "t/a.txt", dir / "t/b"}));
    run = CopyIntoFolder(again, dir / "t", existing);
    // With Replace off, all three outcomes are Unchanged and nothing is copied, x/a.txt included.
    EXPECT_EQ(Kinds(run.Outcomes), (std::vector<FileOutcome::Kind>{FileOutcome::Unchanged, FileOutcome::Unchanged,
                                                                  FileOutcome::Unchanged}));
    EXPECT_EQ(run.Copied, 0u);
    EXPECT_EQ(ReadWholeFile(dir / "t/a.txt"), "old a");
    existing.Replace = true;
    run = CopyIntoFolder(again, dir / "t", existing);
    EXPECT_EQ(run.Copied, 3u);
    // With Replace on, src/a.txt replaces t/a.txt, while x/a.txt, the second file of that name,
    // takes a - Kopie (3).txt because the plain and (2) copy names are taken.
    EXPECT_EQ(run.Outcomes[2].NewName, "a - Kopie (3).txt");
    EXPECT_EQ(ReadWholeFile(dir / "t/a.txt"), "new a");
    EXPECT_EQ(ReadWholeFile(dir / "t/a - Kopie (3).txt"), "other a");

    // Into the files' own folder: copies beside them.
    run = CopyIntoFolder(files, dir / "src");
    EXPECT_EQ(run.Outcomes[0].NewName, "a - Kopie.txt");
    // A name without a dot gets the copy suffix at its end.
    EXPECT_EQ(run.Outcomes[1].NewName, "b - Kopie");
    EXPECT_EQ(NamesIn(dir / "src"), (std::set<std::string>{"a.txt", "b", "a - Kopie.txt", "b - Kopie"}));
    EXPECT_EQ(ReadWholeFile(dir / "src/a.txt"), "new a");
}

TEST(BatchTouch, ReadOnlyFilesFail)
{
    TempDir dir;
    const Strings paths = {dir.write("a"), dir.write("ro"), dir / "missing"};
    ::chmod(paths[1].c_str(), 0444);
    // 1600000000 seconds since 1970 with no nanoseconds, converted to the file time the touch
    // takes.
    const FileTime t = UnixToFileTime(1600000000, 0);
    const std::vector<FileOutcome> out = TouchSelectedFiles(paths, t);
    EXPECT_EQ(Kinds(out), (std::vector<FileOutcome::Kind>{FileOutcome::Done, FileOutcome::Failed, FileOutcome::Failed}));
    struct stat st {};
    ::stat(paths[0].c_str(), &st);
    EXPECT_EQ(st.st_mtime, 1600000000);
    ::stat(paths[1].c_str(), &st);
    EXPECT_NE(st.st_mtime, 1600000000);
    EXPECT_TRUE(TouchFile(paths[0], t));
    EXPECT_FALSE(TouchFile(paths[1], t));
}
