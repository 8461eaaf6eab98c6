#include "platform/FileKind.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlix {

namespace {

// Empty files are refused too: there is nothing to read, and kernel files that
// claim size 0 may block on read.
int keepIfRegular(int fd, int64_t& size)
{
    size = 0;
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        return -1;
    }
    size = st.st_size;
    return fd;
}

constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Switches the descriptor to blocking reads; false when that fails.
bool ClearNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

} // namespace

int OpenRegularFile(const std::string& path, int64_t& size)
{
    return keepIfRegular(::open(path.c_str(), kOpenFlags), size);
}

int OpenRegularFileAt(int dirFd, const char* name, int64_t& size)
{
    return keepIfRegular(::openat(dirFd, name, kOpenFlags), size);
}

ssize_t ReadAt(int fd, void* buffer, size_t count, int64_t offset)
{
    bool cleared = false;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, count, off_t(offset));
        if (got >= 0)
            return got;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN && !cleared && ClearNonBlocking(fd)) {
            cleared = true;
            continue;
        }
        return -1;
    }
}

} // namespace vorlix
