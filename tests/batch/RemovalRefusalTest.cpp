// Whether a file can leave its folder, as the removal asks before it offers to
// delete what the trash did not take: the rule's answer beside the kernel's own,
// for a user who is not root (root passes the mode bits) and for a read-only mount.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ScopedMount.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "platform/Trash.h"

using namespace vorlix;
using vorlix::test::TempDir;

namespace {

// "rule=<errno> unlink=<errno>" for path, as the one who runs it.
std::string RuleAndKernel(const std::string& path)
{
    const int rule = RemovalRefusal(path);
    const int removed = ::unlink(path.c_str()) == 0 ? 0 : errno;
    return "rule=" + std::to_string(rule) + " unlink=" + std::to_string(removed);
}

} // namespace

TEST(RemovalRefusal, AgreesWithTheKernelForAUser)
{
    TempDir dir;
    test::OpenToOthers(dir.path());
    const bool root = ::geteuid() == 0;
    const auto userOwns = [root](const std::string& path) {
        if (root) {
            ASSERT_EQ(::chown(path.c_str(), test::kUnprivilegedId, test::kUnprivilegedId), 0) << path;
        }
    };
    const struct {
        const char* folder;
        mode_t mode;
        bool folderTheUsers;
        bool fileTheUsers;
        int expected;
    } cases[] = {
        {"offen", 0755, true, true, 0},
        {"nurlesen", 0555, true, true, EACCES},
        // Sticky, as /tmp: only the owner of the file or of the folder takes it out.
        {"klebrig-fremd", 01777, false, false, EPERM},
        {"klebrig-eigen", 01777, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        if (!root && !c.fileTheUsers)
            continue; // a user cannot make a file of another's

        const std::string folder = dir.mkdir(c.folder);
        const std::string file = dir.write(std::string(c.folder) + "/datei.txt", "x");
        if (c.folderTheUsers)
            userOwns(folder);
        if (c.fileTheUsers)
            userOwns(file);
        ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        std::string why;
        const auto seen = test::RunUnprivileged(dir.path(), [&file] { return RuleAndKernel(file); }, why);
        ASSERT_TRUE(seen) << why;
        const std::string expected = "rule=" + std::to_string(c.expected) + " unlink=" + std::to_string(c.expected);
        EXPECT_EQ(*seen, expected);
        ::chmod(folder.c_str(), 0755);
    }
}

TEST(RemovalRefusal, AReadOnlyMountRefusesAlsoRoot)
{
    TempDir dir;
    const std::string disk = dir.mkdir("platte");
    const test::ScopedMount tmpfs(disk, "tmpfs", "tmpfs", 0, "size=1m");
    if (!tmpfs.Mounted())
        GTEST_SKIP() << "no tmpfs may be mounted here: " << tmpfs.Why();
    const std::string file = dir.write("platte/datei.txt", "x");
    ASSERT_EQ(::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
    EXPECT_EQ(RuleAndKernel(file), "rule=" + std::to_string(EROFS) + " unlink=" + std::to_string(EROFS));
}
