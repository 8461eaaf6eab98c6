#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
// One step of the way back to a folder a walk comes back to: a name below the
// folder of the step before (".." for its parent), and the folder it must lead to.
struct FolderStep {
    std::string name;
    FolderIdentity id;
};
// Opens a folder again along way, step by step from the open folder fromFd (which
// stays the caller's), each folder checked to be the one expected. keep(i, fd) is
// offered the descriptor of every step but the last and tells whether the caller
// keeps it; those it does not keep are closed on the way. open(dirFd, step) opens
// one step (OpenSameFolderAt, or one that waits for a free descriptor). Gives the
// last folder's descriptor, or -1 with errno of the step that failed.
template <class Keep, class Open>
int OpenSameFolderAlong(int fromFd, const std::vector<FolderStep>& way, Keep&& keep, Open&& open)
{
    int fd = fromFd;
    bool kept = true; // fromFd is the caller's
    for (size_t i = 0; i < way.size(); ++i) {
        const int next = open(fd, way[i]);
        if (!kept) {
            const int error = errno;
            CloseFolder(fd);
            errno = error;
        }
        if (next < 0)
            return -1;
        fd = next;
        kept = i + 1 < way.size() && keep(i, fd);
    }
    return fd;
}
// The same with plain opens, keeping no folder on the way.
inline int OpenSameFolderAlong(int fromFd, const std::vector<FolderStep>& way)
{
    return OpenSameFolderAlong(
        fromFd, way, [](size_t, int) { return false; },
        [](int dirFd, const FolderStep& step) { return OpenSameFolderAt(dirFd, step.name.c_str(), step.id); });
}

// True when the open folder lies on a file system that walks do not enter
// (/proc, /sys, ...; see PseudoFileSystems).
bool OnPseudoFileSystem(int folderFd);

// How many more descriptors a walk may open now: the soft limit of open files less
// those open and a few left to the rest of the program (a large number when there
// is no limit).
int DescriptorsLeft();

// How a walk shares the descriptors left (DescriptorsLeft) between its threads,
// the folders that keep theirs and the files opened ahead of their search.
struct DescriptorPlan {
    int workers = 1;     // threads that take work
    int keptFolders = 1; // folders that keep their descriptor besides the start folder
    int filesAhead = 0;  // files open ahead of their search, across threads
};
// threads: how many threads could work; 1 for the serial walk.
DescriptorPlan PlanDescriptors(int threads);

// open(2) for a path of any length: a path the system would refuse as too long
// is opened piece by piece, each piece below the folder of the one before.
int OpenLongPath(const std::string& path, int flags, unsigned mode = 0);

} // namespace vorlix
