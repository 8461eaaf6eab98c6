#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorlix {

// The files of a folder held open by a descriptor and reached by name below it,
// never through a link: a link planted at a name is neither followed nor read.

// Opens a folder that MakePrivateFolder made: not through a link at its last
// name, and only while it is the effective user's own and closed to others. -1
// with errno set (EPERM for a folder that is not private).
int OpenPrivateFolder(const std::string& path);

// Opens the regular file name below dirFd for reading; -1 with errno set for
// anything else (ELOOP for a link). size receives its size.
int OpenFileAt(int dirFd, const std::string& name, int64_t& size);

// One name in a folder, as lstat sees it.
struct FolderFile {
    std::string name;
    bool regular = false, folder = false;
    int64_t diskBytes = 0;  // blocks taken, × 512
    int64_t modifiedNs = 0; // since the epoch
    uint64_t device = 0, inode = 0;
};
// The names in the open folder besides "." and ".."; the folder's descriptor is
// not moved, so that other threads may go on opening names below it.
std::vector<FolderFile> ListFolderFiles(int dirFd);

// Removes file from dirFd when its name still leads to the same file; true
// when it is gone.
bool RemoveFolderFile(int dirFd, const FolderFile& file);
// renameat within one folder: 0 or the errno.
int RenameInFolder(int dirFd, const std::string& from, const std::string& to);
// unlinkat of a file: 0 or the errno.
int RemoveNameAt(int dirFd, const std::string& name);

// Gives the open file now as its access and modification time; false when refused.
bool MarkFileUsedNow(int fd);

// pwrite of all of text at offset, going on after short writes and
// interruptions; false with errno set.
bool WriteAllAt(int fd, std::string_view text, int64_t offset);
// Sets the file's size; false with errno set.
bool SetFileSize(int fd, int64_t size);
// The open file's size; -1 when it cannot be read.
int64_t FileSizeOf(int fd);
void CloseFile(int fd);
// A second descriptor of the same open file (close-on-exec); -1 on failure.
int DuplicateDescriptor(int fd);

} // namespace vorlix
