/*
 * Opens and reads files only when they are non-empty regular files. Every open uses O_NONBLOCK so
 * that a FIFO cannot hang it, and keepIfRegular checks the type on the open descriptor, closing it
 * otherwise. ReadSmallFile reads a whole file under a byte limit. ReadAt clears O_NONBLOCK only
 * when a read meets EAGAIN, and ReadCachedAt never waits for the disk.
 */
#include "platform/FileKind.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "platform/FindData.h"
#include "platform/FolderDescriptors.h"

namespace vorlix {

namespace {

// Empty files are refused too: there is nothing to read, and kernel files that
// claim size 0 may block on read. One statx of the open file gives its type and
// size, and the facts of a hit besides.
int keepIfRegular(int fd, int64_t& size, int* error, struct statx* facts)
{
    // size and error are set first, so each return leaves them defined.
    size = 0;
    if (error)
        *error = fd < 0 ? errno : 0;
    if (fd < 0)
        return -1;
    struct statx st;
    // AT_EMPTY_PATH with an empty name looks at the descriptor itself, not at whatever the path
    // names by now.
    if (::statx(fd, "", AT_EMPTY_PATH, FindData::kStatMask, &st) != 0) {
        if (error)
            *error = errno;
        ::close(fd);
        return -1;
    }
    // A size above INT64_MAX would not fit in size; these returns leave error at 0.
    if (!S_ISREG(st.stx_mode) || st.stx_size == 0 || st.stx_size > uint64_t(INT64_MAX)) {
        ::close(fd);
        return -1;
    }
    size = int64_t(st.stx_size);
    if (facts)
        *facts = st;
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

int OpenRegularFile(const std::string& path, int64_t& size, int* error)
{
    return keepIfRegular(OpenLongPath(path, kOpenFlags), size, error, nullptr);
}

int OpenRegularFileAt(int dirFd, const char* name, int64_t& size, int* error, struct statx* facts)
{
    return keepIfRegular(::openat(dirFd, name, kOpenFlags), size, error, facts);
}

SmallFile ReadSmallFile(const std::string& path, size_t limit, std::string& text)
{
    text.clear();
    const int fd = OpenLongPath(path, kOpenFlags);
    // ENOENT and ENOTDIR mean nothing stands at path; other failures, such as EACCES, count as
    // Unreadable.
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? SmallFile::Missing : SmallFile::Unreadable;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return SmallFile::NotAFile;
    }
    if (static_cast<uint64_t>(st.st_size) > limit) {
        ::close(fd);
        return SmallFile::TooLarge;
    }
    // The size may change while it is read: read one byte more than allowed to notice.
    text.resize(limit + 1);
    size_t got = 0;
    ssize_t n = 0;
    while (got < text.size()) {
        n = ReadAt(fd, text.data() + got, text.size() - got, int64_t(got));
        // A return of 0 is the end of the file; below 0 is a failed read.
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (n < 0) {
        text.clear();
        return SmallFile::Unreadable;
    }
    if (got > limit) {
        text.clear();
        return SmallFile::TooLarge;
    }
    text.resize(got);
    // Gives back the unused part of the limit + 1 bytes.
    text.shrink_to_fit();
    return SmallFile::Read;
}

bool FileShrank(int fd, int64_t size)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_size < size;
}

void AdviseSequential(int fd)
{
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

void AdviseWillNeed(int fd, int64_t offset, int64_t length)
{
    ::posix_fadvise(fd, off_t(offset), off_t(length), POSIX_FADV_WILLNEED);
}

ssize_t ReadCachedAt(int fd, void* buffer, size_t count, int64_t offset)
{
    iovec v{buffer, count};
    for (;;) {
        // RWF_NOWAIT makes the kernel fail with EAGAIN rather than wait for the disk.
        const ssize_t got = ::preadv2(fd, &v, 1, off_t(offset), RWF_NOWAIT);
        if (got >= 0 || errno != EINTR)
            return got;
    }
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
        // cleared lets the switch happen once, so a descriptor that still refuses after it ends in
        // -1.
        if (errno == EAGAIN && !cleared && ClearNonBlocking(fd)) {
            cleared = true;
            continue;
        }
        return -1;
    }
}

} // namespace vorlix
