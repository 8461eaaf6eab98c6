#pragma once
#include <cerrno>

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

} // namespace vorlix
