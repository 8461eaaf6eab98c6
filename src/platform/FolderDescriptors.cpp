#include "platform/FolderDescriptors.h"

#include <dirent.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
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

// More than any walk asks for: a limit above it counts as no limit.
constexpr rlim_t kPlenty = 1 << 20;

// The open descriptors numbered below limit; the one that reads them is not counted.
int openBelow(rlim_t limit)
{
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(dir);
        int count = 0;
        while (const dirent* e = ::readdir(dir)) {
            if (e->d_name[0] == '.')
                continue;
            const long fd = std::strtol(e->d_name, nullptr, 10);
            count += fd != own && rlim_t(fd) < limit;
        }
        ::closedir(dir);
        return count;
    }
    int count = 0;
    for (rlim_t fd = 0; fd < limit; ++fd)
        count += ::fcntl(int(fd), F_GETFD) != -1;
    return count;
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
    if (fd < 0)
        return -1;
    if (IdentifyFolder(fd, id) && id == expected)
        return fd;
    ::close(fd);
    errno = ESTALE;
    return -1;
}

bool OnPseudoFileSystem(int folderFd)
{
    struct statfs sf;
    if (folderFd < 0 || ::fstatfs(folderFd, &sf) != 0)
        return false;
    return !WalkerEntersFileSystem(static_cast<uint64_t>(sf.f_type));
}

int DescriptorsLeft()
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= kPlenty)
        return int(kPlenty);
    // Left to the rest of the program while a walk runs.
    constexpr int kReserve = 8;
    return int(limit.rlim_cur) - openBelow(limit.rlim_cur) - kReserve;
}

DescriptorPlan PlanDescriptors(int threads)
{
    const int room = DescriptorsLeft();
    DescriptorPlan plan;
    if (threads <= 1) {
        // One path is walked: its deepest folders keep their descriptors, at most
        // kSerialKept, and at most half of what is left, for a file searched and
        // the folders opened again need some.
        constexpr int kSerialKept = 32;
        plan.keptFolders = std::clamp(room / 2, 1, kSerialKept);
        return plan;
    }
    // Several threads work on several paths at once. The most one piece of work
    // has open at once: a folder opened again step by step (three), and two
    // folders it keeps in use meanwhile.
    constexpr int kPerWorker = 5;
    constexpr int kFewestKept = 4;
    constexpr int kMostKept = 64;
    constexpr int kMostAhead = 256;
    plan.workers = std::clamp((room - kFewestKept) / kPerWorker, 1, threads);
    const int left = room - plan.workers * kPerWorker;
    plan.keptFolders = std::clamp(left / 4, kFewestKept, kMostKept);
    plan.filesAhead = std::clamp(left - plan.keptFolders, 0, kMostAhead);
    return plan;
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
