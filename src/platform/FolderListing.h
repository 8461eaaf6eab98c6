#pragma once
#include <memory>
#include <string>

#include "platform/FindData.h"

namespace vorlix {

// Lists one folder: "." and ".." first, then the other entries in the order the
// file system gives them. One open listing at a time per object; the read buffer is
// kept between folders.
class FolderListing {
public:
    FolderListing();
    ~FolderListing();
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    // Opens the folder; false when it cannot be listed. (path ends in "/" or not)
    bool Open(const std::string& path);
    // Next entry into fd; false at the end (or on a read error).
    bool Next(FindData& fd);
    void Close();

    uint64_t Device() const { return dev_; }
    uint64_t Inode() const { return ino_; }
    // True when the open folder lies on a file system that walks do not enter
    // (/proc, /sys, ...; see PseudoFileSystems).
    bool OnPseudoFileSystem() const;

private:
    bool fill();

    int fd_ = -1;
    uint64_t dev_ = 0;
    uint64_t ino_ = 0;
    int synthesized_ = 0; // how many of "." and ".." were given
    std::unique_ptr<char[]> buf_;
    long bufLen_ = 0;
    long bufPos_ = 0;
    bool eof_ = false;
};

// True when path names an existing folder (links followed).
bool IsExistingFolder(const std::string& path);

} // namespace vorlix
