// Rename without replace, the copy through a temporary file, and time stamps, on
// real files; a copy that fails half-way runs in a child process with a file size
// limit, and on a small tmpfs where mounting one is allowed.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempDir.h"
#include "platform/CopyFileAtomically.h"
#include "platform/FileWriting.h"
#include "platform/RenameNoReplace.h"
#include "platform/SetFileTimes.h"

namespace fs = std::filesystem;
using namespace vorlix;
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

// Runs fn in a child process and returns its exit code (-1 when it did not exit).
template <typename Fn>
int InChild(Fn fn)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(fn());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

TEST(CopyFileAtomically, FailureHalfWayUnderAFileSizeLimitKeepsTheOldFile)
{
    TempDir dir;
    const std::string src = dir.write("big.bin", std::string(1 << 20, 'n'));
    const std::string dest = dir.write("to/big.bin", "the old destination");
    const int code = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 10;
        const CopyResult r = CopyFileAtomically(src, dest, CopyMode::ReplaceExisting);
        return r.Status == CopyStatus::WriteFailed && r.Error == EFBIG ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadWholeFile(dest), "the old destination");
    EXPECT_EQ(NamesIn(dir / "to"), std::set<std::string>{"big.bin"});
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
