#include "platform/RenameNoReplace.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AsciiCase.h"
#include "platform/PathParts.h"

namespace vorlix {

namespace {

// Whether the folder of path lists an entry spelled exactly as its name. A file
// system that folds case finds a file under any spelling, but lists it under one.
bool ListsExactly(const std::string& path)
{
    DIR* dir = ::opendir(ParentFolderOf(path).c_str());
    if (!dir)
        return true; // cannot tell: taken, so nothing is renamed
    const std::string_view name = NamePart(path);
    bool found = false;
    while (const dirent* entry = ::readdir(dir))
        if (name == entry->d_name) {
            found = true;
            break;
        }
    ::closedir(dir);
    return found;
}

// The new name finds the file itself: only its case differs, in the same folder,
// on a file system that folds case. A hard link spelled the other way is the same
// file too, but a name of its own: renaming onto it would change nothing.
bool IsCaseOnlyRenameOfItself(const std::string& from, const std::string& to)
{
    if (from == to || FolderPart(from) != FolderPart(to) || !EqualIgnoringAsciiCase(from, to))
        return false;
    struct stat a {}, b {};
    return ::lstat(from.c_str(), &a) == 0 && ::lstat(to.c_str(), &b) == 0 && a.st_dev == b.st_dev
        && a.st_ino == b.st_ino && !ListsExactly(to);
}

int LinkThenUnlink(const std::string& from, const std::string& to)
{
    // link() never replaces; folders cannot be linked and keep the error.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    if (::unlink(from.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        return error;
    }
    return 0;
}

} // namespace

int RenameNoReplace(const std::string& from, const std::string& to)
{
    // The system would read such a path only up to its NUL: another name.
    if (from.find('\0') != std::string::npos || to.find('\0') != std::string::npos)
        return EINVAL;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    const int error = errno;
    if (error == EEXIST && IsCaseOnlyRenameOfItself(from, to)) {
        if (::rename(from.c_str(), to.c_str()) != 0)
            return errno;
        // rename() of a file onto itself succeeds without doing anything, which
        // some file systems that fold case answer a change of case with.
        return ListsExactly(to) ? 0 : EEXIST;
    }
    // EINVAL: the file system takes no flags; ENOSYS: an old kernel.
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP)
        return LinkThenUnlink(from, to);
    return error;
}

} // namespace vorlix
