#pragma once
#include <cerrno>
#include <string>

#include "platform/FolderDescriptors.h"
#include "search/SkipReport.h"

namespace vorlix {

// A sub-folder as a walk enters it: opened below its parent's descriptor, and
// refused when it leads back onto the walked path or into a pseudo file system.
struct SubFolder {
    int fd = -1; // open when it is entered
    FolderIdentity id;
    bool pseudo = false; // lies on a pseudo file system (inside a start folder there)
    SkipReason refused = SkipReason::OpenFailed; // why not, when fd < 0
};

// onPath(id) tells whether a folder is already on the path being walked.
template <class OnPath>
SubFolder EnterSubFolder(int parentFd, const char* name, const FolderIdentity& parentId, bool parentPseudo,
                         OnPath&& onPath)
{
    SubFolder sub;
    const int fd = OpenFolderAt(parentFd, name);
    if (fd < 0) {
        sub.refused = SkipReasonOfError(errno);
        return sub;
    }
    if (!IdentifyFolder(fd, sub.id)) {
        sub.refused = SkipReasonOfError(errno);
        CloseFolder(fd);
        return sub;
    }
    if (onPath(sub.id)) {
        CloseFolder(fd);
        sub.refused = SkipReason::LinkToAncestor;
        return sub;
    }
    // Pseudo file systems are not entered; only a change of device can lead into one.
    sub.pseudo = parentPseudo;
    if (sub.id.device != parentId.device) {
        if (OnPseudoFileSystem(fd)) {
            CloseFolder(fd);
            sub.refused = SkipReason::PseudoFileSystem;
            return sub;
        }
        sub.pseudo = false;
    }
    sub.fd = fd;
    return sub;
}

// A start folder as a walk opens it: by its path, given without a trailing
// slash; a start folder inside a pseudo file system is walked all the same.
struct StartFolder {
    std::string path;  // empty: nothing to walk
    SubFolder folder;  // fd < 0: not opened, for the reason given
};

inline StartFolder OpenStartFolder(const std::string& path)
{
    StartFolder start;
    start.path = path;
    if (start.path.size() > 1 && start.path.back() == '/')
        start.path.pop_back();
    if (start.path.empty())
        return start;
    const int fd = OpenFolderPath(start.path);
    if (fd < 0) {
        const int error = errno;
        start.folder.refused = error == ENOENT || error == ENOTDIR ? SkipReason::FolderNotFound : SkipReasonOfError(error);
        return start;
    }
    IdentifyFolder(fd, start.folder.id);
    start.folder.pseudo = OnPseudoFileSystem(fd);
    start.folder.fd = fd;
    return start;
}

} // namespace vorlix
