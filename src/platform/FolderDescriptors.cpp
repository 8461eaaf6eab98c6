#include "platform/FolderDescriptors.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/PseudoFileSystems.h"

namespace vorlix {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;

// Closes fd without disturbing errno, which the caller is about to report.
void closeKeepingErrno(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

} // namespace

int OpenFolderAt(int dirFd, const char* name)
{
    return ::openat(dirFd, name, kFolderFlags);
}

int OpenFolderPath(const std::string& path)
{
    return OpenLongPath(path.empty() ? std::string("/") : path, kFolderFlags);
}

void CloseFolder(int folderFd)
{
    if (folderFd >= 0)
        ::close(folderFd);
}

bool IdentifyFolder(int folderFd, FolderIdentity& id)
{
    struct stat st;
    if (::fstat(folderFd, &st) != 0)
        return false;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

int OpenSameFolderAt(int dirFd, const char* name, const FolderIdentity& expected)
{
    const int fd = OpenFolderAt(dirFd, name);
    FolderIdentity id;
    if (fd >= 0 && IdentifyFolder(fd, id) && id == expected)
        return fd;
    CloseFolder(fd);
    return -1;
}

bool OnPseudoFileSystem(int folderFd)
{
    struct statfs sf;
    if (folderFd < 0 || ::fstatfs(folderFd, &sf) != 0)
        return false;
    return !WalkerEntersFileSystem(static_cast<uint64_t>(sf.f_type));
}

int OpenLongPath(const std::string& path, int flags, unsigned mode)
{
    if (path.size() < PATH_MAX)
        return ::open(path.c_str(), flags, mode);
    // Pieces of less than PATH_MAX bytes, cut after a "/", each opened below the last.
    int dirFd = AT_FDCWD;
    size_t from = 0;
    if (path[0] == '/') {
        dirFd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0)
            return -1;
        from = 1;
    }
    for (;;) {
        const size_t rest = path.size() - from;
        if (rest < PATH_MAX) {
            const int fd = ::openat(dirFd, path.c_str() + from, flags, mode);
            if (dirFd != AT_FDCWD)
                closeKeepingErrno(dirFd);
            return fd;
        }
        const size_t cut = path.rfind('/', from + PATH_MAX - 2);
        if (cut == std::string::npos || cut < from) { // one name longer than any piece
            if (dirFd != AT_FDCWD)
                ::close(dirFd);
            errno = ENAMETOOLONG;
            return -1;
        }
        const std::string piece = path.substr(from, cut - from);
        const int next = piece.empty() ? ::dup(dirFd) : ::openat(dirFd, piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dirFd != AT_FDCWD)
            closeKeepingErrno(dirFd);
        if (next < 0)
            return -1;
        dirFd = next;
        from = cut + 1;
    }
}

} // namespace vorlix
