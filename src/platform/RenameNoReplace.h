#pragma once
#include <string>

namespace vorlix {

// Renames from to to, never replacing a file that exists under the new name:
// renameat2 with RENAME_NOREPLACE, or a hard link and the removal of the old name
// where the file system does not offer it. Returns 0 or the errno of the failure
// (EEXIST when the new name is taken, EINVAL when a path holds a NUL byte).
//
// A change of letter case alone on a file system that ignores case finds the file
// itself under the new name; that rename is made, as it replaces nothing. A hard
// link of the file under the other spelling is a name that is taken (EEXIST).
int RenameNoReplace(const std::string& from, const std::string& to);

} // namespace vorlix
