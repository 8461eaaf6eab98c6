#include "platform/FileWriting.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/PathParts.h"
#include "platform/RenameNoReplace.h"

namespace fs = std::filesystem;

namespace vorlix {

bool WriteAll(int fd, std::string_view text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void ReserveClosedStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            ::open("/dev/null", O_RDONLY); // takes the lowest free number: fd
}

bool CreateFolderOf(const std::string& file)
{
    const fs::path folder = fs::path(file).parent_path();
    if (folder.empty())
        return true;
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return true;
    // Create the missing parts one by one so new folders get private rights.
    fs::path partial;
    for (const fs::path& part : folder) {
        partial /= part;
        if (fs::is_directory(partial, ec))
            continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    if (fs::is_directory(folder, ec))
        return true;
    errno = ENOTDIR; // a file stands where the folder should be
    return false;
}

int MakePrivateFolder(const std::string& folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (errno != ENOENT || !CreateFolderOf(folder) || (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST))
            return errno ? errno : EIO;
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    if (st.st_uid != ::getuid())
        return EPERM;
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return errno;
    return 0;
}

std::string ResolveLinks(const std::string& file)
{
    std::string path = file;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<size_t>(n) >= target.size())
            return path;
        target.resize(static_cast<size_t>(n));
        if (target.empty() || target[0] != '/')
            target = std::string(FolderPart(path)) + target;
        path = target;
    }
    return {};
}

bool IsReadOnlyFile(const std::string& file)
{
    struct statx st {};
    if (::statx(AT_FDCWD, file.c_str(), 0, STATX_MODE, &st) != 0)
        return false;
    return !(st.stx_mode & S_IWUSR) || (st.stx_attributes & STATX_ATTR_IMMUTABLE);
}

namespace {

constexpr std::string_view kTemporaryMarker = ".vorlix-tmp-";
constexpr std::string_view kTemporaryLetters = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr size_t kRandomLetters = 12;
constexpr size_t kCheckLetters = 4;
constexpr size_t kTemporaryNameSize = kTemporaryMarker.size() + kRandomLetters + kCheckLetters;

// Letters that follow from the random ones (FNV-1a of the program's name and them):
// a name typed by hand or made by another program does not carry them.
std::string CheckLetters(std::string_view random)
{
    uint32_t hash = 0x811C9DC5u;
    for (const std::string_view part : {std::string_view("vorlix"), random})
        for (const char c : part)
            hash = (hash ^ static_cast<unsigned char>(c)) * 0x01000193u;
    std::string check;
    for (size_t i = 0; i < kCheckLetters; ++i, hash /= kTemporaryLetters.size())
        check.push_back(kTemporaryLetters[hash % kTemporaryLetters.size()]);
    return check;
}

std::string NewTemporaryName()
{
    unsigned char random[kRandomLetters];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        std::random_device device;
        for (unsigned char& r : random)
            r = static_cast<unsigned char>(device());
    }
    std::string letters;
    for (const unsigned char r : random)
        letters.push_back(kTemporaryLetters[r % kTemporaryLetters.size()]);
    return std::string(kTemporaryMarker) + letters + CheckLetters(letters);
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// minAge 0: any age.
bool LooksLeftBehind(const struct stat& st, time_t now, int64_t minAge)
{
    return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid()
        && (minAge == 0 || st.st_mtime + minAge < now);
}

// Some file systems lock only descriptors open for writing; a temporary that took
// the mode of a read-only file can only be opened for reading.
int OpenToLock(int dirFd, const char* name)
{
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = -1;
    for (const int access : {O_RDWR, O_WRONLY, O_RDONLY}) {
        fd = ::openat(dirFd, name, access | kFlags);
        if (fd >= 0 || errno != EACCES)
            break;
    }
    return fd;
}

// True when the file is gone (or was never there).
bool RemoveIfLeftBehind(int dirFd, const char* name, time_t now, int64_t minAge = kStaleTemporarySeconds)
{
    struct stat named;
    if (::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!LooksLeftBehind(named, now, minAge))
        return false;
    const int fd = OpenToLock(dirFd, name);
    if (fd < 0)
        return errno == ENOENT;
    // A writer that is alive holds its lock; the name must still lead to the file
    // that was checked when it goes.
    struct stat opened;
    bool removed = false;
    if (::fstat(fd, &opened) == 0 && SameFile(opened, named) && LooksLeftBehind(opened, now, minAge)
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0
        && SameFile(named, opened))
        removed = ::unlinkat(dirFd, name, 0) == 0 || errno == ENOENT;
    ::close(fd);
    return removed;
}

void SyncFolderOf(const std::string& path)
{
    const int fd = ::open(ParentFolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool IsOwnTemporaryName(std::string_view name)
{
    if (name.size() != kTemporaryNameSize || name.substr(0, kTemporaryMarker.size()) != kTemporaryMarker)
        return false;
    const std::string_view letters = name.substr(kTemporaryMarker.size());
    return letters.find_first_not_of(kTemporaryLetters) == std::string_view::npos
        && letters.substr(kRandomLetters) == CheckLetters(letters.substr(0, kRandomLetters));
}

namespace {

// path: prefix + the new name, opened below dirFd.
int CreateOwnTemporaryBelow(int dirFd, const std::string& prefix, unsigned mode, std::string& path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = prefix + NewTemporaryName();
        const int fd = ::openat(dirFd, path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

void RemoveStaleTemporariesOf(DIR* dir)
{
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    const time_t now = ::time(nullptr);
    while (const dirent* e = ::readdir(dir))
        if (IsOwnTemporaryName(e->d_name))
            RemoveIfLeftBehind(dirFd, e->d_name, now);
    ::closedir(dir);
}

} // namespace

int CreateOwnTemporary(const std::string& folder, unsigned mode, std::string& path)
{
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    return CreateOwnTemporaryBelow(AT_FDCWD, prefix, mode, path);
}

int CreateOwnTemporaryAt(int dirFd, unsigned mode, std::string& name)
{
    return CreateOwnTemporaryBelow(dirFd, {}, mode, name);
}

void RemoveStaleTemporaries(const std::string& folder)
{
    RemoveStaleTemporariesOf(::opendir(folder.c_str()));
}

void RemoveStaleTemporariesAt(int dirFd)
{
    // A descriptor of its own: the listing moves its offset.
    const int own = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0)
        return;
    DIR* dir = ::fdopendir(own);
    if (!dir)
        ::close(own);
    RemoveStaleTemporariesOf(dir);
}

bool RemoveUnusedTemporaryAt(int dirFd, const char* name)
{
    return IsOwnTemporaryName(name) && RemoveIfLeftBehind(dirFd, name, ::time(nullptr), 0);
}

void RemoveStaleTemporariesOfQuietFolder(const std::string& folder)
{
    // A folder that changed a moment ago is mostly one that is being written now;
    // what lies there is removed once it has been quiet.
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0 && st.st_mtime + kStaleTemporarySeconds < ::time(nullptr))
        RemoveStaleTemporaries(folder);
}

int WriteThroughOwnTemporary(const std::string& target, const struct stat* replaced, mode_t newMode,
                             Placing placing, const std::function<int(int fd)>& fill)
{
    std::string tmp;
    const int fd = CreateOwnTemporary(ParentFolderOf(target), newMode, tmp);
    if (fd < 0)
        return errno;
    if (replaced) {
        if (::fchown(fd, replaced->st_uid, replaced->st_gid) != 0) {
            // Only root may give a file away; the new one then stays the writer's.
        }
        ::fchmod(fd, replaced->st_mode & 07777);
    }
    int error = fill(fd);
    // Only where an old file is at stake is the new one put on disk first: a new
    // file lost in a crash loses nothing that was there, and a sync per file would
    // make a batch copy an order of magnitude slower.
    if (!error && replaced && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno ? errno : EIO;
    if (!error) {
        if (placing == Placing::NoReplace)
            error = RenameNoReplace(tmp, target);
        else if (::rename(tmp.c_str(), target.c_str()) != 0)
            error = errno;
    }
    if (error) {
        ::unlink(tmp.c_str());
        return error;
    }
    if (replaced)
        SyncFolderOf(target);
    return 0;
}

void IgnoreFileSizeSignal()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

namespace {

enum class TemporaryWrite { Written, FolderRefused, Failed };

TemporaryWrite WriteThroughTemporary(const std::string& file, const std::string& text)
{
    if (!CreateFolderOf(file))
        return TemporaryWrite::Failed;
    // Through a link to where it leads, even when the target is still missing.
    const std::string target = ResolveLinks(file);
    if (target.empty())
        return TemporaryWrite::Failed;
    RemoveStaleTemporaries(ParentFolderOf(target));
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    const int error = WriteThroughOwnTemporary(target, exists ? &st : nullptr, 0600, Placing::Replace,
                                               [&](int fd) { return WriteAll(fd, text) ? 0 : errno ? errno : EIO; });
    if (error == 0)
        return TemporaryWrite::Written;
    // The folder takes no new file, or (sticky) no new file in place of this one.
    return error == EACCES || error == EPERM ? TemporaryWrite::FolderRefused : TemporaryWrite::Failed;
}

bool RewriteInPlace(const std::string& file, const std::string& text)
{
    if (IsReadOnlyFile(file))
        return false;
    const int fd = ::open(file.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && WriteAll(fd, text)
        && ::ftruncate(fd, static_cast<off_t>(text.size())) == 0 && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

} // namespace

bool WriteFileAtomically(const std::string& file, const std::string& text)
{
    return WriteThroughTemporary(file, text) == TemporaryWrite::Written;
}

bool WriteConfirmedFile(const std::string& file, const std::string& text)
{
    switch (WriteThroughTemporary(file, text)) {
    case TemporaryWrite::Written:
        return true;
    case TemporaryWrite::FolderRefused:
        return RewriteInPlace(ResolveLinks(file), text);
    case TemporaryWrite::Failed:
        break;
    }
    return false;
}

} // namespace vorlix
