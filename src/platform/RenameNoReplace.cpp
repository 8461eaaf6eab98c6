#include "platform/RenameNoReplace.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AsciiCase.h"
#include "platform/PathParts.h"

namespace vorlix {

namespace {

// The new name finds the file itself: only its case differs, in the same folder,
// on a file system that folds case.
bool IsCaseOnlyRenameOfItself(const std::string& from, const std::string& to)
{
    if (from == to || FolderPart(from) != FolderPart(to) || !EqualIgnoringAsciiCase(from, to))
        return false;
    struct stat a {}, b {};
    return ::lstat(from.c_str(), &a) == 0 && ::lstat(to.c_str(), &b) == 0 && a.st_dev == b.st_dev
        && a.st_ino == b.st_ino;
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
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    const int error = errno;
    if (error == EEXIST && IsCaseOnlyRenameOfItself(from, to))
        return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    // EINVAL: the file system takes no flags; ENOSYS: an old kernel.
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP)
        return LinkThenUnlink(from, to);
    return error;
}

} // namespace vorlix
