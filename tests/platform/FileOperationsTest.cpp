// Rename without replace, the copy through a temporary file, and time stamps, on
// real files; a copy that fails half-way runs in a child process with a file size
// limit, and on a small tmpfs where mounting one is allowed.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "InChild.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "platform/CopyFileAtomically.h"
#include "platform/FileWriting.h"
#include "platform/ProgramStart.h"
#include "platform/RenameNoReplace.h"
#include "platform/SetFileTimes.h"

namespace fs = std::filesystem;
using namespace vorlix;
using vorlix::test::InChild;
using vorlix::test::NamesIn;
using vorlix::test::ReadWholeFile;
using vorlix::test::TempDir;

namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST(RenameNoReplace, RenamesButNeverReplaces)
{
    TempDir dir;
    const std::string a = dir.write("a.txt", "A");
    const std::string b = dir.write("b.txt", "B");
    EXPECT_EQ(RenameNoReplace(a, b), EEXIST);
    EXPECT_EQ(ReadWholeFile(a), "A");
    EXPECT_EQ(ReadWholeFile(b), "B");

    EXPECT_EQ(RenameNoReplace(a, dir / "c.txt"), 0);
    EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"b.txt", "c.txt"}));
    EXPECT_EQ(ReadWholeFile(dir / "c.txt"), "A");

    EXPECT_EQ(RenameNoReplace(dir / "gone", dir / "d"), ENOENT);
    EXPECT_EQ(RenameNoReplace(b, dir / "no/such/folder"), ENOENT);
    // A link to another file of that name is taken too: the link stays.
    ASSERT_EQ(::symlink("b.txt", (dir / "link").c_str()), 0);
    EXPECT_EQ(RenameNoReplace(dir / "c.txt", dir / "link"), EEXIST);
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    // A hard link under another spelling is the same file, but a name of its own.
    ASSERT_EQ(::link(b.c_str(), (dir / "B.txt").c_str()), 0);
    EXPECT_EQ(RenameNoReplace(b, dir / "B.txt"), EEXIST);
    // The system would read the new name only up to the NUL.
    EXPECT_EQ(RenameNoReplace(b, dir / std::string("d\0.txt", 6)), EINVAL);
    EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"b.txt", "B.txt", "c.txt", "link"}));
}

TEST(CopyFileAtomically, NewAndReplacedFiles)
{
    TempDir dir;
    const std::string src = dir.write("src/data.bin", std::string(3 << 20, 'x') + "end");
    dir.mkdir("to");
    CopyResult r = CopyFileAtomically(src, dir / "to/data.bin", CopyMode::ReplaceExisting);
    EXPECT_EQ(r.Status, CopyStatus::Copied);
    EXPECT_EQ(r.Bytes, (3u << 20) + 3);
    EXPECT_EQ(ReadWholeFile(dir / "to/data.bin"), ReadWholeFile(src));
    // A new file gets the rights any new file gets, not the temporary file's.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(ModeOf(dir / "to/data.bin"), 0666 & ~mask);

    const std::string old = dir.write("to/old.txt", "old content that is longer than the new one");
    ::chmod(old.c_str(), 0640);
    const std::string small = dir.write("src/old.txt", "new");
    r = CopyFileAtomically(small, old, CopyMode::ReplaceExisting);
    EXPECT_EQ(r.Status, CopyStatus::Copied);
    EXPECT_EQ(ReadWholeFile(old), "new");
    EXPECT_EQ(ModeOf(old), 0640u);

    // KeepExisting leaves a taken name alone.
    r = CopyFileAtomically(src, old, CopyMode::KeepExisting);
    EXPECT_EQ(r.Status, CopyStatus::DestinationExists);
    EXPECT_EQ(ReadWholeFile(old), "new");

    // An empty source gives an empty copy.
    const std::string empty = dir.write("src/empty");
    EXPECT_EQ(CopyFileAtomically(empty, dir / "to/empty", CopyMode::KeepExisting).Status, CopyStatus::Copied);
    EXPECT_TRUE(fs::exists(dir / "to/empty"));
    EXPECT_EQ(NamesIn(dir / "to"), (std::set<std::string>{"data.bin", "old.txt", "empty"}));
}

// A copy killed half-way leaves its temporary behind: while it is written it may
// be no more open than the file it is to replace.
TEST(CopyFileAtomically, AReplacementIsNoMoreOpenWhileWrittenThanTheFileItReplaces)
{
    TempDir dir;
    const std::string src = dir.write("src/geheim.bin", std::string(9 << 20, 's'));
    const std::string dest = dir.write("to/geheim.bin", "alt");
    ASSERT_EQ(::chmod(dest.c_str(), 0600), 0);
    const mode_t mask = ::umask(022);
    std::vector<mode_t> halfWay;
    const CopyResult r = CopyFileAtomically(src, dest, CopyMode::ReplaceExisting, [&](uint64_t) {
        for (const std::string& name : NamesIn(dir / "to"))
            if (IsOwnTemporaryName(name))
                halfWay.push_back(ModeOf(dir / ("to/" + name)));
    });
    ::umask(mask);
    EXPECT_EQ(r.Status, CopyStatus::Copied);
    // Reported once at 8 MiB; the last report comes when the copy has its name.
    EXPECT_EQ(halfWay, std::vector<mode_t>{0600});
    EXPECT_EQ(ModeOf(dest), 0600u);
}

TEST(CopyFileAtomically, NeverTouchesWhatItMustNotReplace)
{
    TempDir dir;
    const std::string src = dir.write("a/file.txt", "source");
    dir.write("b/readonly.txt", "ro");
    ::chmod((dir / "b/readonly.txt").c_str(), 0444);
    dir.write("b/.hidden", "hidden");
    dir.mkdir("b/folder");
    ASSERT_EQ(::symlink((dir / "b/.hidden").c_str(), (dir / "b/link").c_str()), 0);
    ASSERT_EQ(::symlink(src.c_str(), (dir / "b/tosource").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "b/fifo").c_str(), 0644), 0);

    const struct {
        std::string dest;
        CopyStatus status;
    } cases[] = {
        {src, CopyStatus::SameFile},             // onto itself: never truncated
        {dir / "b/tosource", CopyStatus::SameFile}, // onto itself through a link
        {dir / "b/readonly.txt", CopyStatus::DestinationRefused},
        {dir / "b/.hidden", CopyStatus::DestinationRefused},
        {dir / "b/folder", CopyStatus::DestinationRefused},
        {dir / "b/link", CopyStatus::DestinationRefused},
        {dir / "b/fifo", CopyStatus::DestinationRefused},
        {dir / "no/such/folder/file.txt", CopyStatus::WriteFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dest);
        EXPECT_EQ(CopyFileAtomically(src, c.dest, CopyMode::ReplaceExisting).Status, c.status);
    }
    EXPECT_EQ(ReadWholeFile(src), "source");
    EXPECT_EQ(ReadWholeFile(dir / "b/readonly.txt"), "ro");
    EXPECT_EQ(ReadWholeFile(dir / "b/.hidden"), "hidden");
    EXPECT_TRUE(fs::is_symlink(dir / "b/link"));
    EXPECT_EQ(NamesIn(dir / "a"), std::set<std::string>{"file.txt"});
    EXPECT_EQ(NamesIn(dir / "b"),
              (std::set<std::string>{"readonly.txt", ".hidden", "folder", "link", "tosource", "fifo"}));
}

TEST(CopyFileAtomically, SourcesThatCannotBeCopied)
{
    TempDir dir;
    dir.mkdir("to");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    // A FIFO would block a reader for ever; it is refused at once.
    CopyResult r = CopyFileAtomically(dir / "fifo", dir / "to/fifo", CopyMode::ReplaceExisting);
    EXPECT_EQ(r.Status, CopyStatus::SourceNotOpened);
    r = CopyFileAtomically(dir / "missing", dir / "to/missing", CopyMode::ReplaceExisting);
    EXPECT_EQ(r.Status, CopyStatus::SourceNotOpened);
    EXPECT_EQ(r.Error, ENOENT);
    r = CopyFileAtomically(dir.path(), dir / "to/folder", CopyMode::ReplaceExisting);
    EXPECT_EQ(r.Status, CopyStatus::SourceNotOpened);
    EXPECT_TRUE(NamesIn(dir / "to").empty());
}

// Beyond a file size limit the write fails instead of the process dying of SIGXFSZ,
// set up as the window's main sets it up; the copy says why and leaves nothing.
TEST(CopyFileAtomically, FailureHalfWayUnderAFileSizeLimitKeepsTheOldFile)
{
    TempDir dir;
    const std::string src = dir.write("big.bin", std::string(1 << 20, 'n'));
    const std::string old = dir.write("to/big.bin", "the old destination");
    for (const std::string& dest : {old, dir / "to/new.bin"}) {
        SCOPED_TRACE(dest);
        const int code = InChild([&] {
            IgnoreFileSizeSignal();
            const rlimit limit{64 * 1024, 64 * 1024};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 10;
            const CopyResult r = CopyFileAtomically(src, dest, CopyMode::ReplaceExisting);
            return r.Status == CopyStatus::WriteFailed && r.Error == EFBIG ? 0 : 1;
        });
        EXPECT_EQ(code, 0) << "-1: killed by a signal";
        EXPECT_EQ(ReadWholeFile(old), "the old destination");
        EXPECT_EQ(NamesIn(dir / "to"), std::set<std::string>{"big.bin"});
    }
}

// Programs started from the window must not inherit the ignored signal.
TEST(IgnoreFileSizeSignal, StartedProgramsGetTheDefaultBack)
{
    if (::access("/proc/self/status", R_OK) != 0)
        GTEST_SKIP() << "/proc is not mounted here";
    TempDir dir;
    const std::string out = dir / "ignored";
    const int code = InChild([&] {
        IgnoreFileSizeSignal();
        return StartDetached({"/bin/sh", "-c", "grep ^SigIgn: /proc/self/status >\"$0.part\" && mv \"$0.part\" \"$0\"",
                              out});
    });
    ASSERT_EQ(code, 0);
    for (int i = 0; i < 500 && !fs::exists(out); ++i)
        ::usleep(10000);
    const std::string line = ReadWholeFile(out);
    ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
    const unsigned long long ignored = std::stoull(line.substr(7), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGXFSZ - 1)), 0u) << line;
}

TEST(CopyFileAtomically, FullDiskKeepsTheOldFile)
{
    TempDir dir;
    const std::string disk = dir.mkdir("disk");
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no tmpfs may be mounted here: " << std::strerror(errno);
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};
    const std::string src = dir.write("big.bin", std::string(1 << 20, 'n'));
    const std::string dest = dir.write("disk/big.bin", "the old destination");
    const CopyResult r = CopyFileAtomically(src, dest, CopyMode::ReplaceExisting);
    EXPECT_EQ(r.Status, CopyStatus::WriteFailed);
    EXPECT_EQ(r.Error, ENOSPC);
    EXPECT_EQ(ReadWholeFile(dest), "the old destination");
    EXPECT_EQ(NamesIn(disk), std::set<std::string>{"big.bin"});
    // The room is free again: a small copy fits.
    const std::string small = dir.write("small.txt", "fits");
    EXPECT_EQ(CopyFileAtomically(small, disk + "/small.txt", CopyMode::KeepExisting).Status, CopyStatus::Copied);
}

namespace {

void MakeOld(const std::string& path)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// A temporary of ours as a writer that was killed leaves it: closed and old.
std::string LeftBehind(const std::string& folder)
{
    std::string path;
    const int fd = CreateOwnTemporary(folder, 0600, path);
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(WriteAll(fd, "halb"));
    ::close(fd);
    MakeOld(path);
    return path;
}

std::string NameOf(const std::string& path)
{
    return fs::path(path).filename().string();
}

// Names the user may give files, old enough to go if they were ours: a marker
// without its check letters, the wrong length, and the earlier forms of our names.
const std::set<std::string> kUserNames = {".vorlix-tmp-abcdefghijklmnop", ".vorlix-tmp-", ".vorlix-abcdefghij",
                                          "v.ini.AbC123", "v.ini.backup"};

std::set<std::string> WriteUserFiles(const TempDir& dir, const std::string& folder)
{
    for (const std::string& name : kUserNames)
        MakeOld(dir.write(folder + "/" + name, "vom Benutzer"));
    return kUserNames;
}

} // namespace

// Only what is certainly a temporary that a killed writer of ours left goes.
TEST(RemoveStaleTemporaries, OnlyOurOwnLeftBehindTemporariesGo)
{
    TempDir dir;
    const std::string folder = dir.mkdir("f");
    std::set<std::string> stay = WriteUserFiles(dir, "f");
    const std::string gone = NameOf(LeftBehind(folder));

    std::string held;
    const int writer = CreateOwnTemporary(folder, 0600, held); // a writer that is alive
    ASSERT_GE(writer, 0);
    MakeOld(held);
    stay.insert(NameOf(held));
    std::string fresh;
    ::close(CreateOwnTemporary(folder, 0600, fresh)); // may not be locked yet
    stay.insert(NameOf(fresh));
    const std::string readOnly = LeftBehind(folder); // took the mode of a read-only file: goes too
    ::chmod(readOnly.c_str(), 0400);
    const std::string noFile = LeftBehind(folder);   // a name of ours on a folder and a link
    ::unlink(noFile.c_str());
    ::mkdir(noFile.c_str(), 0700);
    MakeOld(noFile);
    stay.insert(NameOf(noFile));
    const std::string link = LeftBehind(folder);
    ::unlink(link.c_str());
    ASSERT_EQ(::symlink(dir.write("ziel", "x").c_str(), link.c_str()), 0);
    MakeOld(link);
    stay.insert(NameOf(link));
    const std::string twice = LeftBehind(folder); // a second name: someone keeps it
    ASSERT_EQ(::link(twice.c_str(), (dir / "behalten").c_str()), 0);
    stay.insert(NameOf(twice));
    if (::geteuid() == 0) {
        const std::string foreign = LeftBehind(folder); // another user's
        ASSERT_EQ(::lchown(foreign.c_str(), vorlix::test::kUnprivilegedId, vorlix::test::kUnprivilegedId), 0);
        stay.insert(NameOf(foreign));
    }

    RemoveStaleTemporaries(folder);
    ::close(writer);
    EXPECT_EQ(NamesIn(folder), stay) << gone << " and " << NameOf(readOnly) << " should be gone";
    EXPECT_FALSE(fs::exists(dir / ("f/" + gone)));
}

// What a killed copy left goes with the next copy into that folder, once nobody
// has written there for a while; the user's files stay.
TEST(CopyFileAtomically, TemporariesOfKilledCopiesGoWhenTheFolderIsNextWritten)
{
    TempDir dir;
    const std::string src = dir.write("quelle.txt", "neu");
    const std::string folder = dir.mkdir("to");
    std::set<std::string> expected = WriteUserFiles(dir, "to");
    LeftBehind(folder);
    LeftBehind(folder);
    MakeOld(folder);
    EXPECT_EQ(CopyFileAtomically(src, folder + "/quelle.txt", CopyMode::KeepExisting).Status, CopyStatus::Copied);
    expected.insert("quelle.txt");
    EXPECT_EQ(NamesIn(folder), expected);
}

TEST(SetFileTimes, SetsBothTimesAndRefusesReadOnlyFiles)
{
    TempDir dir;
    const std::string file = dir.write("f.txt", "x");
    // 2020-02-03 04:05:06.1234567 UTC
    const FileTime t = UnixToFileTime(1580702706, 123456700);
    EXPECT_EQ(SetFileTimes(file, t), 0);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1580702706);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456700);
    EXPECT_EQ(st.st_atim.tv_sec, 1580702706);
    EXPECT_FALSE(IsReadOnlyFile(file));

    // Refused also for root, who could write it.
    const std::string ro = dir.write("ro.txt", "x");
    ::chmod(ro.c_str(), 0444);
    struct stat before {};
    ::stat(ro.c_str(), &before);
    EXPECT_TRUE(IsReadOnlyFile(ro));
    EXPECT_EQ(SetFileTimes(ro, t), EROFS);
    ::stat(ro.c_str(), &st);
    EXPECT_EQ(st.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    EXPECT_EQ(SetFileTimes(dir / "missing", t), ENOENT);
}

// A list the user agreed to replace, in a folder where no new file may be made:
// the file itself is rewritten; a file made read-only and a missing one are not.
// Root may write anywhere, so the writer is an unprivileged user who owns both.
TEST(WriteConfirmedFile, RewritesAWritableFileInAReadOnlyFolder)
{
    TempDir dir;
    const std::string folder = dir.mkdir("nur-lesen");
    const std::string writable = dir.write("nur-lesen/liste.txt", "alte Liste, die länger war\n");
    const std::string readOnly = dir.write("nur-lesen/fest.txt", "fest\n");
    vorlix::test::OpenToOthers(dir.path());
    if (::geteuid() == 0) {
        for (const std::string& p : {folder, writable, readOnly})
            ASSERT_EQ(::chown(p.c_str(), vorlix::test::kUnprivilegedId, vorlix::test::kUnprivilegedId), 0);
    }
    ::chmod(readOnly.c_str(), 0444);
    ::chmod(folder.c_str(), 0555);
    std::string why;
    const auto outcome = vorlix::test::RunUnprivileged(dir.path(), [&] {
        std::string out;
        out += WriteFileAtomically(writable, "x\n") ? "atomic " : "";
        out += WriteConfirmedFile(writable, "neue Liste\n") ? "rewritten " : "";
        out += WriteConfirmedFile(readOnly, "neu\n") ? "read-only written " : "";
        out += WriteConfirmedFile(folder + "/neu.txt", "neu\n") ? "new file made " : "";
        return out;
    }, why);
    ::chmod(folder.c_str(), 0755);
    ASSERT_TRUE(outcome) << why;
    EXPECT_EQ(*outcome, "rewritten ");
    EXPECT_EQ(ReadWholeFile(writable), "neue Liste\n");
    EXPECT_EQ(ReadWholeFile(readOnly), "fest\n");
    EXPECT_EQ(NamesIn(folder), (std::set<std::string>{"liste.txt", "fest.txt"}));
}

// A shared folder (sticky, as /tmp) takes new files, but none in place of another
// user's: a list of someone else's that the user may write is rewritten in place.
TEST(WriteConfirmedFile, RewritesAnotherUsersWritableFileInAStickyFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give the list to another user";
    TempDir dir;
    const std::string folder = dir.mkdir("geteilt");
    const std::string list = dir.write("geteilt/liste.txt", "alte Liste, die länger war\n");
    ASSERT_EQ(::chmod(list.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    vorlix::test::OpenToOthers(dir.path());
    std::string why;
    const auto written = vorlix::test::RunUnprivileged(
        dir.path(), [&] { return std::string(WriteConfirmedFile(list, "neue Liste\n") ? "ja" : "nein"); }, why);
    ASSERT_TRUE(written) << why;
    EXPECT_EQ(*written, "ja");
    EXPECT_EQ(ReadWholeFile(list), "neue Liste\n");
    EXPECT_EQ(NamesIn(folder), std::set<std::string>{"liste.txt"});
}
