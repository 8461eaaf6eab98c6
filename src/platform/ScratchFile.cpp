#include "platform/ScratchFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace vorlix {

int OpenScratchFile(int folderFd)
{
    constexpr int flags = O_TMPFILE | O_RDWR | O_CLOEXEC;
    if (folderFd >= 0) {
        const int fd = ::openat(folderFd, ".", flags, 0600);
        if (fd >= 0)
            return fd;
    }
    const char* tmp = std::getenv("TMPDIR");
    if (tmp && *tmp == '/') {
        const int fd = ::open(tmp, flags, 0600);
        if (fd >= 0)
            return fd;
    }
    return ::open("/tmp", flags, 0600);
}

} // namespace vorlix
