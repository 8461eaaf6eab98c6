/*
 * Works on files reached by name below an open folder descriptor. OpenPrivateFolder checks a
 * folder's owner and mode before it is used. ListFolderFiles takes a snapshot of each entry's
 * lstat data, and RemoveFolderFile compares that snapshot's device and inode before unlinking.
 * Opens and stats here do not follow a link at the final name, and the other functions turn a
 * failure into false, -1 or an errno value.
 */
#include "platform/FolderFiles.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlix {

int OpenPrivateFolder(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    // Any group or other permission bit refuses the folder: mode 0700 passes, while 0750 fails
    // because 0750 & 077 is 050. EPERM is given when errno holds 0 at this point.
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error ? error : EPERM;
        return -1;
    }
    return fd;
}

int OpenFileAt(int dirFd, const std::string& name, int64_t& size)
{
    // Reset first, so a caller sees 0 on every failure.
    size = 0;
    // O_NONBLOCK: something other than a file at the name never blocks the open.
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    // Only regular files pass. A folder, socket or device at the name is closed again and reported
    // as EINVAL.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    size = st.st_size;
    return fd;
}

std::vector<FolderFile> ListFolderFiles(int dirFd)
{
    std::vector<FolderFile> files;
    // A descriptor of its own: listing moves the offset of the one it reads.
    const int own = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0)
        return files;
    DIR* dir = ::fdopendir(own);
    if (!dir) {
        ::close(own);
        return files;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        if (::fstatat(own, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone meanwhile
        FolderFile file;
        file.name = name;
        file.regular = S_ISREG(st.st_mode);
        file.folder = S_ISDIR(st.st_mode);
        // st_blocks counts 512-byte units whatever the file system's block size, so 8 blocks give
        // 4096 bytes.
        file.diskBytes = int64_t(st.st_blocks) * 512;
        file.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        file.device = st.st_dev;
        file.inode = st.st_ino;
        files.push_back(std::move(file));
    }
    ::closedir(dir);
    return files;
}

bool RemoveFolderFile(int dirFd, const FolderFile& file)
{
    struct stat st {};
    // A name that is already gone counts as removed. Any other stat failure gives false.
    if (::fstatat(dirFd, file.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    // Another instance may have put a new file in its place since it was listed.
    if (st.st_dev != file.device || st.st_ino != file.inode)
        return false;
    // ENOENT here means the name vanished between the check and the unlink, which still counts as
    // gone.
    return ::unlinkat(dirFd, file.name.c_str(), 0) == 0 || errno == ENOENT;
}

int RenameInFolder(int dirFd, const std::string& from, const std::string& to)
{
    return ::renameat(dirFd, from.c_str(), dirFd, to.c_str()) == 0 ? 0 : errno;
}

int RemoveNameAt(int dirFd, const std::string& name)
{
    return ::unlinkat(dirFd, name.c_str(), 0) == 0 ? 0 : errno;
}

bool MarkFileUsedNow(int fd)
{
    // Both times now: allowed to the owner and to anyone who may write the file.
    return ::futimens(fd, nullptr) == 0;
}

bool WriteAllAt(int fd, std::string_view text, int64_t offset)
{
    size_t done = 0;
    while (done < text.size()) {
        // Each call writes what remains, at offset plus what is done. For 10 bytes of which 4 went
        // out, the next call writes 6 bytes at offset + 4.
        const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, off_t(offset + int64_t(done)));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes is made a failure with EIO, else the loop would never end.
        if (n == 0)
            errno = EIO;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

bool SetFileSize(int fd, int64_t size)
{
    return ::ftruncate(fd, off_t(size)) == 0;
}

int64_t FileSizeOf(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : -1;
}

void CloseFile(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

int DuplicateDescriptor(int fd)
{
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

} // namespace vorlix
