#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vorlix {

// Folders opened relative to their parent's descriptor, so that a walk goes as
// deep as memory allows: no path longer than one name is ever handed to the system.

struct FolderIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FolderIdentity&) const = default;
};

struct FolderIdentityHash {
    size_t operator()(const FolderIdentity& id) const noexcept
    {
        return static_cast<size_t>((id.inode * 0x9E3779B97F4A7C15ull) ^ id.device);
    }
};

// Opens the folder name below the open folder dirFd (AT_FDCWD: the working
// folder) for listing and for opening names below it. Links are followed.
// -1 with errno set when it cannot be opened.
int OpenFolderAt(int dirFd, const char* name);
// The same for a path of any length.
int OpenFolderPath(const std::string& path);
void CloseFolder(int folderFd);

// Device and inode of an open folder; false when they cannot be read.
bool IdentifyFolder(int folderFd, FolderIdentity& id);
// A folder opened again on the way back through a walk (name below dirFd, ".."
// for the parent): kept only when it is still the folder expected, else -1 with
// errno ESTALE (or the open's errno).
int OpenSameFolderAt(int dirFd, const char* name, const FolderIdentity& expected);
// True when the open folder lies on a file system that walks do not enter
// (/proc, /sys, ...; see PseudoFileSystems).
bool OnPseudoFileSystem(int folderFd);

// How many more descriptors a walk may open now: the soft limit of open files less
// those open and a few left to the rest of the program (a large number when there
// is no limit).
int DescriptorsLeft();

// open(2) for a path of any length: a path the system would refuse as too long
// is opened piece by piece, each piece below the folder of the one before.
int OpenLongPath(const std::string& path, int flags, unsigned mode = 0);

} // namespace vorlix
