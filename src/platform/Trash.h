#pragma once
#include <string>

namespace vorlix {

// Why the trash did not take a file.
enum class TrashRefusal {
    None,         // the trash took it
    Gone,         // there was no such file (any more)
    NoTrash,      // no trash on the file's file system can be made or used
    DiskFull,     // no room for the trash's entry
    NoPermission, // the trash or the file's folder refuses the change
    ReadOnly,     // the file system is mounted read-only
    PathTooLong,  // the path is longer than the system takes
    Other,        // any other failure: see the error
};

struct TrashResult {
    TrashRefusal Refusal = TrashRefusal::None;
    int Error = 0; // the errno behind a refusal

    bool Taken() const { return Refusal == TrashRefusal::None; }
};

// The home trash: $XDG_DATA_HOME/Trash (default ~/.local/share/Trash).
std::string HomeTrashFolder();

// The folder where the file system that holds folder is mounted; folder is a real
// path (no links, no "." or "..").
std::string MountTopOf(const std::string& folder);

// Moves the file (a link itself, not its target) into the freedesktop trash of its
// file system: the home trash when the file lives on the same device, else the
// trash at the top of its mount, found from the file's real folder
// ($topdir/.Trash/$uid when an administrator made a sticky .Trash there, else
// $topdir/.Trash-$uid). The info file records where the file came from, its name
// bytes as they are; a name too long for an info file of its own goes into the
// trash shortened. Never deletes, never replaces anything in the trash. path must
// be absolute.
TrashResult MoveToTrash(const std::string& path);

// Removes the directory entry (a file or a link, never a folder); 0 or the errno.
int DeleteForGood(const std::string& path);

// Why this process can take the entry at path out of its folder neither into a
// trash nor for good, or 0 when nothing speaks against it: EROFS (the folder is
// on a read-only file system), EACCES (no permission to change the folder), EPERM
// (the folder or the entry is immutable or append-only, or the folder is sticky
// and neither it nor the entry is the user's).
int RemovalRefusal(const std::string& path);

} // namespace vorlix
