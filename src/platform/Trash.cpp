#include "platform/Trash.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/FileWriting.h"
#include "platform/PathParts.h"
#include "platform/PercentEncoding.h"
#include "platform/RenameNoReplace.h"
#include "platform/XdgBaseFolder.h"

namespace vorlix {

namespace {

constexpr std::string_view kInfoSuffix = ".trashinfo";
// An extension longer than this is cut with the rest of a name too long.
constexpr size_t kKeptExtension = 16;
constexpr int kNameTries = 10000;

struct TrashPlace {
    std::string folder;   // holds files/ and info/
    std::string infoPath; // the Path value: absolute, or relative to the mount's top
};

TrashResult Refused(TrashRefusal refusal, int error)
{
    return {refusal, error};
}

TrashResult RefusalOf(int error)
{
    switch (error) {
    case 0: return {};
    case ENOENT: return Refused(TrashRefusal::Gone, error);
    case ENOSPC:
    case EDQUOT: return Refused(TrashRefusal::DiskFull, error);
    case EACCES:
    case EPERM: return Refused(TrashRefusal::NoPermission, error);
    case EROFS: return Refused(TrashRefusal::ReadOnly, error);
    case ENAMETOOLONG: return Refused(TrashRefusal::PathTooLong, error);
    case EXDEV: return Refused(TrashRefusal::NoTrash, error);
    default: return Refused(TrashRefusal::Other, error);
    }
}

// A trash folder that cannot be made: for want of room or a writable file
// system, else because none may be there.
TrashResult FolderRefusal(int error)
{
    if (error == ENOSPC || error == EDQUOT || error == EROFS)
        return RefusalOf(error);
    return Refused(TrashRefusal::NoTrash, error);
}

// The device of the nearest folder on the way to path that exists already.
bool DeviceOfNearest(std::string path, dev_t& dev)
{
    struct stat st {};
    while (::stat(path.c_str(), &st) != 0) {
        if (path == "/" || path.empty())
            return false;
        path = ParentFolderOf(path);
    }
    dev = st.st_dev;
    return true;
}

// A trash folder and its files/ and info/: real folders (no links) of the user's own.
int MakeTrashFolders(const std::string& folder)
{
    for (const std::string& f : {folder, folder + "/files", folder + "/info"})
        if (const int error = MakePrivateFolder(f))
            return error;
    return 0;
}

bool IsMountRoot(const std::string& folder)
{
    if (folder == "/")
        return true;
    struct statx here {};
    if (::statx(AT_FDCWD, folder.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &here) != 0)
        return true;
    // The system knows its mounts from Linux 5.8 on, also a mount of a folder of
    // the same file system; before, only a change of device shows one.
    if (here.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        return (here.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    struct stat above {};
    return ::stat(ParentFolderOf(folder).c_str(), &above) != 0 || above.st_dev != makedev(here.stx_dev_major, here.stx_dev_minor);
}

// The path with the folders on its way resolved, its last part kept as it is:
// a link is trashed itself, in the folder it lies in. Empty on failure (errno set).
std::string RealEntryPath(const std::string& path)
{
    const std::unique_ptr<char, decltype(&std::free)> folder(::realpath(ParentFolderOf(path).c_str(), nullptr), &std::free);
    if (!folder)
        return {};
    const std::string real = folder.get();
    return (real == "/" ? std::string() : real) + "/" + std::string(NamePart(path));
}

int PrepareTopTrash(const std::string& top, TrashPlace& place)
{
    const std::string uid = std::to_string(::getuid());
    const std::string base = top == "/" ? std::string() : top;
    // An administrator's shared .Trash counts only when it is a sticky folder, not a link.
    struct stat st {};
    const std::string shared = base + "/.Trash";
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        place.folder = shared + "/" + uid;
        if (MakeTrashFolders(place.folder) == 0)
            return 0;
    }
    place.folder = base + "/.Trash-" + uid;
    return MakeTrashFolders(place.folder);
}

int PrepareHomeTrash(TrashPlace& place)
{
    place.folder = HomeTrashFolder();
    return MakeTrashFolders(place.folder);
}

std::string DeletionDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
    return buf;
}

// The longest name in files/ whose info file still fits the file system.
size_t LongestTrashName(const std::string& folder)
{
    const long max = ::pathconf((folder + "/info").c_str(), _PC_NAME_MAX);
    const size_t nameMax = max > 0 ? static_cast<size_t>(max) : NAME_MAX;
    return nameMax > kInfoSuffix.size() + 16 ? nameMax - kInfoSuffix.size() : 16;
}

// Try n of the name in files/: name, name.2, name.3, ... A name too long for its
// info file is cut at a character, its extension kept; trash clients restore by
// the info file's Path, never by this name.
std::string TrashName(std::string_view name, int n, size_t longest)
{
    const std::string suffix = n == 1 ? std::string() : "." + std::to_string(n);
    if (name.size() + suffix.size() <= longest)
        return std::string(name) + suffix;
    const size_t dot = name.rfind('.');
    const bool keepExtension = dot != std::string_view::npos && dot > 0 && name.size() - dot <= kKeptExtension;
    const std::string_view extension = keepExtension ? name.substr(dot) : std::string_view();
    size_t cut = longest - suffix.size() - extension.size();
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(name.substr(0, cut)) + std::string(extension) + suffix;
}

// Creates the info file of name, never over one that exists; 0 or the errno.
int WriteInfoFile(const std::string& infoFile, const std::string& info)
{
    const int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    int error = WriteAll(fd, info) ? 0 : errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error)
        ::unlink(infoFile.c_str());
    return error;
}

// Claims a free name by its info file first, as the trash asks, then moves the
// file in without replacing what another program put there meanwhile.
TrashResult MoveInto(const TrashPlace& place, const std::string& path)
{
    const std::string info = "[Trash Info]\nPath=" + PercentEncoded(place.infoPath, kTrashPathKeeps) + "\nDeletionDate=" + DeletionDate() + "\n";
    const size_t longest = LongestTrashName(place.folder);
    const std::string_view name = NamePart(path);
    for (int n = 1; n < kNameTries; ++n) {
        const std::string claimed = TrashName(name, n, longest);
        const std::string target = place.folder + "/files/" + claimed;
        struct stat st {};
        if (::lstat(target.c_str(), &st) == 0)
            continue;
        const std::string infoFile = place.folder + "/info/" + claimed + std::string(kInfoSuffix);
        const int claimError = WriteInfoFile(infoFile, info);
        if (claimError == EEXIST)
            continue;
        if (claimError)
            return RefusalOf(claimError);
        const int moveError = RenameNoReplace(path, target);
        if (moveError == 0)
            return {};
        ::unlink(infoFile.c_str());
        if (moveError != EEXIST)
            return RefusalOf(moveError);
    }
    return Refused(TrashRefusal::Other, EEXIST);
}

TrashResult MoveIntoTopTrash(const std::string& path)
{
    const std::string real = RealEntryPath(path);
    if (real.empty())
        return RefusalOf(errno);
    const std::string top = MountTopOf(ParentFolderOf(real));
    TrashPlace place;
    if (const int error = PrepareTopTrash(top, place))
        return FolderRefusal(error);
    place.infoPath = real.substr(top == "/" ? 1 : top.size() + 1);
    return MoveInto(place, path);
}

} // namespace

std::string HomeTrashFolder()
{
    return XdgBaseFolder("XDG_DATA_HOME", ".local/share") + "/Trash";
}

std::string MountTopOf(const std::string& folder)
{
    std::string top = folder;
    while (!IsMountRoot(top))
        top = ParentFolderOf(top);
    return top;
}

TrashResult MoveToTrash(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return RefusalOf(EINVAL);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return RefusalOf(errno);
    dev_t homeDev = 0;
    if (DeviceOfNearest(HomeTrashFolder(), homeDev) && homeDev == st.st_dev) {
        TrashPlace place;
        if (const int error = PrepareHomeTrash(place))
            return FolderRefusal(error);
        place.infoPath = path;
        const TrashResult home = MoveInto(place, path);
        // The same file system mounted twice: its own mount's trash takes it.
        if (home.Error != EXDEV)
            return home;
    }
    return MoveIntoTopTrash(path);
}

int DeleteForGood(const std::string& path)
{
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int RemovalRefusal(const std::string& path)
{
    const std::string folder = ParentFolderOf(path);
    // As the kernel judges the one who asks: root passes the mode bits, not a
    // read-only mount.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return errno == EROFS || errno == EACCES ? errno : 0;
    constexpr uint64_t kLocked = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    struct statx inFolder {};
    struct statx entry {};
    if (::statx(AT_FDCWD, folder.c_str(), 0, STATX_MODE | STATX_UID, &inFolder) != 0
        || ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_UID, &entry) != 0)
        return 0; // what the removal itself will say
    if ((inFolder.stx_attributes | entry.stx_attributes) & kLocked)
        return EPERM;
    const uid_t user = ::geteuid();
    if ((inFolder.stx_mode & S_ISVTX) && user != 0 && inFolder.stx_uid != user && entry.stx_uid != user)
        return EPERM;
    return 0;
}

} // namespace vorlix
