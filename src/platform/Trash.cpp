#include "platform/Trash.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileWriting.h"
#include "platform/PathParts.h"
#include "platform/XdgBaseFolder.h"

namespace vorlix {

namespace {

struct TrashPlace {
    std::string folder;   // holds files/ and info/
    std::string infoPath; // the Path value: absolute, or relative to the mount's top
};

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

bool MakePrivateFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) == 0)
        return true;
    struct stat st {};
    return errno == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeTrashFolders(const std::string& folder)
{
    return MakePrivateFolder(folder) && MakePrivateFolder(folder + "/files") && MakePrivateFolder(folder + "/info");
}

// A trash folder the user may use: a real folder (no link) of their own.
bool OwnFolder(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

std::string MountTop(const std::string& folder, dev_t dev)
{
    std::string top = folder;
    while (top != "/") {
        const std::string parent = ParentFolderOf(top);
        struct stat st {};
        if (::stat(parent.c_str(), &st) != 0 || st.st_dev != dev)
            break;
        top = parent;
    }
    return top;
}

bool TopTrash(const std::string& path, dev_t dev, TrashPlace& place)
{
    const std::string top = MountTop(ParentFolderOf(path), dev);
    const std::string uid = std::to_string(::getuid());
    const std::string base = top == "/" ? std::string() : top;
    place.infoPath = path.substr(base.size() + 1);

    // An administrator's shared .Trash counts only when it is a sticky folder, not a link.
    struct stat st {};
    const std::string shared = base + "/.Trash";
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        place.folder = shared + "/" + uid;
        if (MakeTrashFolders(place.folder) && OwnFolder(place.folder))
            return true;
    }
    place.folder = base + "/.Trash-" + uid;
    return MakeTrashFolders(place.folder) && OwnFolder(place.folder);
}

bool FindTrash(const std::string& path, dev_t fileDev, TrashPlace& place)
{
    const std::string home = HomeTrashFolder();
    dev_t homeDev = 0;
    if (DeviceOfNearest(home, homeDev) && homeDev == fileDev) {
        place.folder = home;
        place.infoPath = path;
        return CreateFolderOf(home + "/files") && MakeTrashFolders(home);
    }
    return TopTrash(path, fileDev, place);
}

// Bytes other than the unreserved ones of a URL and "/" as %XX.
std::string EscapedPath(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : path) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || std::string_view("-_.!~*'()/").find(static_cast<char>(c)) != std::string_view::npos;
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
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

// Claims a name in the trash by creating its info file; the first free one of
// name, name.2, name.3, ...
int ClaimName(const TrashPlace& place, const std::string& name, const std::string& info, std::string& claimed)
{
    for (int n = 1; n < 10000; ++n) {
        claimed = n == 1 ? name : name + "." + std::to_string(n);
        struct stat st {};
        if (::lstat((place.folder + "/files/" + claimed).c_str(), &st) == 0)
            continue;
        const std::string infoFile = place.folder + "/info/" + claimed + ".trashinfo";
        const int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        const bool written = WriteAll(fd, info);
        if (::close(fd) != 0 || !written) {
            const int err = errno ? errno : EIO;
            ::unlink(infoFile.c_str());
            return err;
        }
        return 0;
    }
    return EEXIST;
}

} // namespace

std::string HomeTrashFolder()
{
    return XdgBaseFolder("XDG_DATA_HOME", ".local/share") + "/Trash";
}

int MoveToTrash(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return EINVAL;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno;
    TrashPlace place;
    if (!FindTrash(path, st.st_dev, place))
        return EXDEV;
    const std::string name(NamePart(path));
    const std::string info = "[Trash Info]\nPath=" + EscapedPath(place.infoPath) + "\nDeletionDate=" + DeletionDate() + "\n";
    std::string claimed;
    if (const int err = ClaimName(place, name, info, claimed))
        return err;
    if (::rename(path.c_str(), (place.folder + "/files/" + claimed).c_str()) != 0) {
        const int err = errno;
        ::unlink((place.folder + "/info/" + claimed + ".trashinfo").c_str());
        return err;
    }
    return 0;
}

int DeleteForGood(const std::string& path)
{
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

} // namespace vorlix
