/*
 * Gathers what a properties view shows of one path. lstat decides existence and whether the path
 * is a link, statx then describes the target including birth time, and names come from the
 * reentrant user and group look-ups. Helpers beside it test existence and identity, read a file's
 * start and format permission bits.
 */
#include "platform/FileDetails.h"

#include "platform/FileKind.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vorlix {

namespace {

UnixTime FromStatx(const statx_timestamp& t)
{
    return {t.tv_sec, static_cast<int32_t>(t.tv_nsec)};
}

std::string UserName(uid_t uid)
{
    // A failed or empty look-up gives the number as text, so the owner is never blank.
    std::vector<char> buf(16384);
    passwd pw {};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found)
        return found->pw_name;
    return std::to_string(uid);
}

std::string GroupName(gid_t gid)
{
    std::vector<char> buf(16384);
    group gr {};
    group* found = nullptr;
    if (::getgrgid_r(gid, &gr, buf.data(), buf.size(), &found) == 0 && found)
        return found->gr_name;
    return std::to_string(gid);
}

std::string LinkText(const std::string& path)
{
    std::vector<char> buf(4096);
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0)
            return {};
        // readlink neither terminates the text nor reports truncation, so a result that fills the
        // buffer is read again with twice the room: 4096 bytes, then 8192.
        if (static_cast<size_t>(n) < buf.size())
            return std::string(buf.data(), static_cast<size_t>(n));
        buf.resize(buf.size() * 2);
    }
}

} // namespace

FileDetails ReadFileDetails(const std::string& path)
{
    FileDetails d;
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0) {
        d.error = errno;
        return d;
    }
    d.isLink = S_ISLNK(own.st_mode);
    if (d.isLink)
        d.linkTarget = LinkText(path);
    const unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
    struct statx sx {};
    // A dangling link still shows as itself.
    if (::statx(AT_FDCWD, path.c_str(), 0, mask, &sx) != 0
        && ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, mask, &sx) != 0) {
        d.error = errno;
        return d;
    }
    d.mode = sx.stx_mode;
    d.size = static_cast<int64_t>(sx.stx_size);
    // born stays empty unless the file system reported a birth time.
    if (sx.stx_mask & STATX_BTIME)
        d.born = FromStatx(sx.stx_btime);
    d.modified = FromStatx(sx.stx_mtime);
    d.accessed = FromStatx(sx.stx_atime);
    d.uid = sx.stx_uid;
    d.gid = sx.stx_gid;
    d.owner = UserName(d.uid);
    d.group = GroupName(d.gid);
    return d;
}

bool PathExists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool IsSameFile(const std::string& a, const std::string& b)
{
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

std::string ReadFileStart(const std::string& path, size_t max)
{
    int64_t size = 0;
    // OpenRegularFile refuses anything but a non-empty regular file, and such a path gives the
    // empty result.
    const int fd = OpenRegularFile(path, size);
    if (fd < 0)
        return {};
    std::string data(static_cast<size_t>(std::min<int64_t>(size, static_cast<int64_t>(max))), '\0');
    const ssize_t n = ReadAt(fd, data.data(), data.size(), 0);
    ::close(fd);
    // A file that shrank yields only the bytes read; a failed read yields none.
    data.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return data;
}

std::string PermissionText(mode_t mode)
{
    std::string t = "----------";
    switch (mode & S_IFMT) {
    case S_IFDIR: t[0] = 'd'; break;
    case S_IFLNK: t[0] = 'l'; break;
    case S_IFCHR: t[0] = 'c'; break;
    case S_IFBLK: t[0] = 'b'; break;
    case S_IFIFO: t[0] = 'p'; break;
    case S_IFSOCK: t[0] = 's'; break;
    default: break;
    }
    const char rwx[] = "rwx";
    // Bit 0400 >> i fills position i + 1: 0644 gives "-rw-r--r--".
    for (int i = 0; i < 9; ++i)
        if (mode & (0400 >> i))
            t[static_cast<size_t>(i + 1)] = rwx[i % 3];
    // A special bit shows in lower case over an execute bit and in upper case without one: 04755
    // gives "-rwsr-xr-x", and 04644 gives "-rwSr--r--".
    const auto special = [&](size_t at, mode_t bit, char withX, char withoutX) {
        if (mode & bit)
            t[at] = t[at] == 'x' ? withX : withoutX;
    };
    special(3, S_ISUID, 's', 'S');
    special(6, S_ISGID, 's', 'S');
    special(9, S_ISVTX, 't', 'T');
    return t;
}

std::string PermissionOctal(mode_t mode)
{
    char buf[8];
    // Masks to the twelve permission and special bits: 04755 prints "4755", and 0644 prints
    // "0644".
    std::snprintf(buf, sizeof buf, "%04o", static_cast<unsigned>(mode & 07777));
    return buf;
}

} // namespace vorlix
