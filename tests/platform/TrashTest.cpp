// The trash on real folders: the home trash, the trash at the top of a tmpfs and
// of a folder mounted a second time (where mounting is allowed), names too long
// for an info file, and trashes that cannot take a file.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <thread>
#include <unistd.h>

#include "EnvVar.h"
#include "ScopedMount.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "platform/FileDetails.h"
#include "platform/Trash.h"

namespace fs = std::filesystem;
using namespace vorlix;
using vorlix::test::EnvVar;
using vorlix::test::NamesIn;
using vorlix::test::ReadWholeFile;
using vorlix::test::ScopedMount;
using vorlix::test::TempDir;

namespace {

const std::string kUid = std::to_string(::getuid());

// The Path value of an info file, nullopt when the file is not of the trash's form.
std::optional<std::string> InfoPath(const std::string& infoFile)
{
    const std::string info = ReadWholeFile(infoFile);
    const std::string head = "[Trash Info]\nPath=";
    const size_t end = info.find("\nDeletionDate=");
    if (info.rfind(head, 0) != 0 || end == std::string::npos)
        return std::nullopt;
    return info.substr(head.size(), end - head.size());
}

// Mount tables escape blanks and the like as octal.
std::string Unescaped(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The mount point that holds folder by the kernel's mount table: the longest one
// that is folder or a folder above it.
std::string MountPointByTable(const std::string& folder)
{
    std::ifstream in("/proc/self/mountinfo");
    std::string line, best = "/";
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, dev, root, point;
        fields >> id >> parent >> dev >> root >> point;
        point = Unescaped(point);
        const bool holds = folder == point || (folder.rfind(point + "/", 0) == 0);
        if (holds && point.size() > best.size())
            best = point;
    }
    return best;
}

class Trash : public ::testing::Test {
protected:
    std::string HomeTrash() const { return dir / "data/Trash"; }

    TempDir dir;
    EnvVar data{"XDG_DATA_HOME", (dir / "data").c_str()};
};

} // namespace

TEST(MountTop, RealFoldersMeetTheirMountPoints)
{
    TempDir dir;
    for (const std::string& folder : {std::string("/"), std::string("/etc"), std::string("/proc/sys/kernel"),
                                     std::string("/dev/shm"), std::string("/sys/fs/cgroup"), dir.mkdir("a/b")}) {
        if (!fs::is_directory(folder))
            continue;
        const std::string real = fs::canonical(folder);
        EXPECT_EQ(MountTopOf(real), MountPointByTable(real)) << real;
    }
}

TEST(MountTop, AFolderMountedASecondTimeIsATopOfItsOwn)
{
    TempDir dir;
    dir.mkdir("quelle/tief");
    const std::string bound = dir.mkdir("gebunden");
    const ScopedMount bind(bound, (dir / "quelle").c_str(), nullptr, MS_BIND, nullptr);
    if (!bind.Mounted())
        GTEST_SKIP() << "no mount may be made here: " << bind.Why();
    // The same device above and below: only the mount shows the top.
    EXPECT_EQ(MountTopOf(bound + "/tief"), bound);
    EXPECT_EQ(MountTopOf(dir / "quelle/tief"), MountPointByTable(dir.path()));
}

TEST_F(Trash, NamesTooLongForTheirInfoFileGoInShortenedAtACharacter)
{
    // 250 bytes: with ".trashinfo" the info file's name would pass 255.
    std::string name = "xy";
    for (int i = 0; i < 122; ++i)
        name += "ä";
    name += ".txt";
    ASSERT_EQ(name.size(), 250u);
    const std::string first = dir.write("eins/" + name, "erste");
    const std::string second = dir.write("zwei/" + name, "zweite");
    for (const std::string& path : {first, second}) {
        EXPECT_TRUE(MoveToTrash(path).Taken()) << path;
        EXPECT_FALSE(PathExists(path));
    }

    auto umlauts = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += "ä";
        return s;
    };
    // Cut before the character that would not fit whole; the extension stays.
    const struct {
        std::string name, content, from;
    } trashed[] = {
        {"xy" + umlauts(119) + ".txt", "erste", "eins"},
        {"xy" + umlauts(118) + ".txt.2", "zweite", "zwei"},
    };
    std::string escapedName = "xy";
    for (int i = 0; i < 122; ++i)
        escapedName += "%C3%A4";
    escapedName += ".txt";
    for (const auto& t : trashed) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(ReadWholeFile(HomeTrash() + "/files/" + t.name), t.content);
        EXPECT_EQ(InfoPath(HomeTrash() + "/info/" + t.name + ".trashinfo"),
                  dir / (t.from + "/" + escapedName));
    }
}

TEST_F(Trash, WhatTheTrashCannotTakeStaysWhereItIsWithTheReason)
{
    const struct {
        const char* what;
        std::function<std::string(const TempDir&)> setUp; // gives the file to trash
        std::set<TrashRefusal> refusals;
    } cases[] = {
        {"a plain file where info/ should be",
         [](const TempDir& d) {
             d.write("data/Trash/info", "kein Ordner");
             return d.write("a.txt", "a");
         },
         {TrashRefusal::NoTrash}},
        {"a plain file where the home trash should be",
         [](const TempDir& d) {
             d.write("data/Trash", "kein Ordner");
             return d.write("b.txt", "b");
         },
         {TrashRefusal::NoTrash}},
        // Where /proc/sys is a mount of its own, it is read-only.
        {"a file of the kernel's", [](const TempDir&) { return std::string("/proc/sys/kernel/hostname"); },
         {TrashRefusal::NoTrash, TrashRefusal::ReadOnly}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        const EnvVar home("XDG_DATA_HOME", (d / "data").c_str());
        const std::string path = c.setUp(d);
        const std::string content = ReadWholeFile(path);
        const TrashResult r = MoveToTrash(path);
        EXPECT_EQ(c.refusals.count(r.Refusal), 1u) << static_cast<int>(r.Refusal) << " " << std::strerror(r.Error);
        EXPECT_NE(r.Error, 0);
        EXPECT_EQ(ReadWholeFile(path), content);
    }
    EXPECT_EQ(MoveToTrash(dir / "fehlt.txt").Refusal, TrashRefusal::Gone);
}

TEST_F(Trash, AnInfoFolderTheUserMayNotWriteRefusesWithoutPermission)
{
    using vorlix::test::kUnprivilegedId;
    const std::string home = dir / "data";
    const std::string trash = HomeTrash();
    const std::string file = dir.write("eigen/a.txt", "a");
    for (const std::string& f : {home, trash, trash + "/files", trash + "/info"}) {
        fs::create_directories(f);
        ASSERT_EQ(::chown(f.c_str(), kUnprivilegedId, kUnprivilegedId), 0) << f;
    }
    for (const std::string& f : {dir / "eigen", file})
        ASSERT_EQ(::chown(f.c_str(), kUnprivilegedId, kUnprivilegedId), 0) << f;
    ::chmod((trash + "/info").c_str(), 0500);
    vorlix::test::OpenToOthers(dir.path());

    std::string why;
    const std::optional<std::string> refusal = vorlix::test::RunUnprivileged(
        dir.path(), [&] { return std::to_string(static_cast<int>(MoveToTrash(file).Refusal)); }, why);
    ASSERT_TRUE(refusal) << why;
    EXPECT_EQ(*refusal, std::to_string(static_cast<int>(TrashRefusal::NoPermission)));
    EXPECT_EQ(ReadWholeFile(file), "a");
    EXPECT_EQ(NamesIn(trash + "/files"), std::set<std::string>{});
}

TEST_F(Trash, OnAnotherFileSystemIntoTheTrashAtTheTopOfItsMount)
{
    const std::string disk = dir.mkdir("disk");
    const ScopedMount tmpfs(disk, "tmpfs", "tmpfs", 0, "size=1m");
    if (!tmpfs.Mounted())
        GTEST_SKIP() << "no tmpfs may be mounted here: " << tmpfs.Why();
    dir.write("disk/ordner/tief/a.txt", "a");
    // Reached through a link to a folder of the tmpfs: the trash belongs to the
    // mount's top, and the path is relative to it.
    fs::create_symlink(disk + "/ordner", dir / "verweis");
    const std::string viaLink = dir / "verweis/tief/a.txt";
    EXPECT_TRUE(MoveToTrash(viaLink).Taken());
    EXPECT_FALSE(PathExists(viaLink));

    const std::string topTrash = disk + "/.Trash-" + kUid;
    EXPECT_EQ(ReadWholeFile(topTrash + "/files/a.txt"), "a");
    EXPECT_EQ(InfoPath(topTrash + "/info/a.txt.trashinfo"), "ordner/tief/a.txt");
    EXPECT_EQ(NamesIn(disk + "/ordner"), std::set<std::string>{"tief"}) << "no trash inside the link's target";
    EXPECT_EQ(NamesIn(disk + "/ordner/tief"), std::set<std::string>{});
    EXPECT_FALSE(PathExists(HomeTrash() + "/files/a.txt"));
}

TEST_F(Trash, AFolderMountedASecondTimeTrashesIntoItsOwnTop)
{
    dir.write("quelle/b.txt", "b");
    const std::string bound = dir.mkdir("gebunden");
    const ScopedMount bind(bound, (dir / "quelle").c_str(), nullptr, MS_BIND, nullptr);
    if (!bind.Mounted())
        GTEST_SKIP() << "no mount may be made here: " << bind.Why();
    // The home trash lies on the same device, but no rename crosses mounts.
    EXPECT_TRUE(MoveToTrash(bound + "/b.txt").Taken());
    EXPECT_EQ(ReadWholeFile(bound + "/.Trash-" + kUid + "/files/b.txt"), "b");
    EXPECT_EQ(InfoPath(bound + "/.Trash-" + kUid + "/info/b.txt.trashinfo"), "b.txt");
}

TEST_F(Trash, AMountWithoutRoomOrPlaceForATrashKeepsTheFile)
{
    const std::string disk = dir.mkdir("disk");
    const ScopedMount tmpfs(disk, "tmpfs", "tmpfs", 0, "size=64k");
    if (!tmpfs.Mounted())
        GTEST_SKIP() << "no tmpfs may be mounted here: " << tmpfs.Why();
    const std::string file = dir.write("disk/a.txt", "a");

    // No .Trash-$uid can be made where a plain file has the name.
    const std::string blocker = dir.write("disk/.Trash-" + kUid, "kein Ordner");
    TrashResult r = MoveToTrash(file);
    EXPECT_EQ(r.Refusal, TrashRefusal::NoTrash) << std::strerror(r.Error);
    EXPECT_EQ(ReadWholeFile(file), "a");
    ASSERT_EQ(::unlink(blocker.c_str()), 0);

    // A full disk takes no info file.
    {
        std::ofstream fill(disk + "/fuellung", std::ios::binary);
        const std::string block(4096, 'f');
        while (fill.write(block.data(), static_cast<std::streamsize>(block.size())))
            ;
    }
    r = MoveToTrash(file);
    EXPECT_EQ(r.Refusal, TrashRefusal::DiskFull) << std::strerror(r.Error);
    EXPECT_EQ(ReadWholeFile(file), "a");
    EXPECT_EQ(NamesIn(disk + "/.Trash-" + kUid + "/info"), std::set<std::string>{});
}

TEST_F(Trash, AFileThatAppearsInTheTrashMeanwhileIsNeverReplaced)
{
    // A first file makes the home trash, so that its info/ can be watched.
    ASSERT_TRUE(MoveToTrash(dir.write("vorab.txt", "v")).Taken());
    const int watch = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY);
    if (watch < 0)
        GTEST_SKIP() << "no fanotify here: " << std::strerror(errno);
    const std::string info = HomeTrash() + "/info";
    ASSERT_EQ(::fanotify_mark(watch, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD, info.c_str()), 0);

    // As the trash opens the info file of its claim, another program puts a file
    // of the same name into files/; every open is let through.
    std::atomic<bool> done{false};
    std::thread other([&] {
        bool planted = false;
        while (!done) {
            pollfd p{watch, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            alignas(fanotify_event_metadata) char buf[4096];
            ssize_t n = ::read(watch, buf, sizeof buf);
            for (auto* ev = reinterpret_cast<fanotify_event_metadata*>(buf); n > 0 && FAN_EVENT_OK(ev, n);
                 ev = FAN_EVENT_NEXT(ev, n)) {
                if (!planted && fs::read_symlink("/proc/self/fd/" + std::to_string(ev->fd)).filename() == "a.txt.trashinfo") {
                    std::ofstream(HomeTrash() + "/files/a.txt") << "fremd";
                    planted = true;
                }
                const fanotify_response allow{ev->fd, FAN_ALLOW};
                [[maybe_unused]] const ssize_t w = ::write(watch, &allow, sizeof allow);
                ::close(ev->fd);
            }
        }
    });
    const std::string file = dir.write("a.txt", "neu");
    const TrashResult r = MoveToTrash(file);
    done = true;
    other.join();
    ::close(watch);

    EXPECT_TRUE(r.Taken()) << std::strerror(r.Error);
    EXPECT_EQ(ReadWholeFile(HomeTrash() + "/files/a.txt"), "fremd");
    EXPECT_EQ(ReadWholeFile(HomeTrash() + "/files/a.txt.2"), "neu");
    EXPECT_EQ(InfoPath(info + "/a.txt.2.trashinfo"), dir / "a.txt");
    EXPECT_FALSE(PathExists(info + "/a.txt.trashinfo")) << "the claim that lost is given back";
}
