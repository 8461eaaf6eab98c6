#include "platform/FileKind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlix {

namespace {

int keepIfRegular(int fd)
{
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    // Back to blocking reads; O_NONBLOCK only guarded the open itself.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

} // namespace

int OpenRegularFile(const std::string& path)
{
    return keepIfRegular(::open(path.c_str(), kOpenFlags));
}

int OpenRegularFileAt(int dirFd, const char* name)
{
    return keepIfRegular(::openat(dirFd, name, kOpenFlags));
}

} // namespace vorlix
