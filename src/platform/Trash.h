#pragma once
#include <string>

namespace vorlix {

// The home trash: $XDG_DATA_HOME/Trash (default ~/.local/share/Trash).
std::string HomeTrashFolder();

// Moves the file (a link itself, not its target) into the freedesktop trash of its
// file system: the home trash when the file lives on the same device, else the
// trash at the top of its mount ($topdir/.Trash/$uid when an administrator made a
// sticky .Trash there, else $topdir/.Trash-$uid). The name bytes stay as they are
// and the info file records where the file came from. Returns 0 on success, else
// an errno: EXDEV when no trash can take the file. path must be absolute.
int MoveToTrash(const std::string& path);

// Removes the directory entry (a file or a link, never a folder); 0 or the errno.
int DeleteForGood(const std::string& path);

} // namespace vorlix
