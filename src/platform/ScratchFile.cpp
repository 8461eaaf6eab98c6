/*
 * Opens unnamed files for scratch data. OpenScratchFile tries an O_TMPFILE file in the given
 * folder, then in $TMPDIR when that is absolute, then in /tmp. OpenScratchFolder opens that same
 * temporary folder as a path-only descriptor. OpenMemoryFile makes a memfd, and DescriptorPath
 * names a descriptor through /proc.
 */
#include "platform/ScratchFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace vorlix {

int OpenScratchFile(int folderFd)
{
    constexpr int flags = O_TMPFILE | O_RDWR | O_CLOEXEC;
    if (folderFd >= 0) {
        // "." relative to folderFd makes the unnamed file in that folder itself; a failure, such
        // as a file system without O_TMPFILE, falls through to the temporary folder.
        const int fd = ::openat(folderFd, ".", flags, 0600);
        if (fd >= 0)
            return fd;
    }
    const char* tmp = std::getenv("TMPDIR");
    // A relative or empty TMPDIR is ignored, so the result does not depend on the working folder.
    if (tmp && *tmp == '/') {
        const int fd = ::open(tmp, flags, 0600);
        if (fd >= 0)
            return fd;
    }
    return ::open("/tmp", flags, 0600);
}

int OpenScratchFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    if (tmp && *tmp == '/') {
        const int fd = ::open(tmp, O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
            return fd;
    }
    return ::open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

int OpenMemoryFile()
{
    return ::memfd_create("vorlix-member", MFD_CLOEXEC);
}

std::string DescriptorPath(int fd)
{
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    // The probe proves the /proc link resolves and is closed again. The path stays valid only
    // while fd stays open under that number.
    const int probe = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (probe < 0)
        return {};
    ::close(probe);
    return path;
}

} // namespace vorlix
