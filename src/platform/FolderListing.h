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

    // Opens the folder; false when it cannot be listed. (path ends in "/" or not,
    // any length)
    bool Open(const std::string& path);
    // Lists a folder opened just before (OpenFolderAt), from its first entry; the
    // descriptor stays the caller's.
    void Attach(int folderFd);
    // Next entry into fd; false at the end (or on a read error: see Error).
    bool Next(FindData& fd);
    void Close();
    // errno of an Open that failed or of a read that ended the listing early; 0
    // when the listing is complete.
    int Error() const { return error_; }
    // The whole name of the last entry whose name did not fit (FindData::nameTooLong).
    const std::string& LongName() const { return longName_; }

    uint64_t Device() const { return dev_; }
    uint64_t Inode() const { return ino_; }
    // True when the open folder lies on a file system that walks do not enter
    // (/proc, /sys, ...; see PseudoFileSystems).
    bool OnPseudoFileSystem() const;

private:
    bool fill();

    void start();

    int fd_ = -1;
    bool owned_ = false;
    int error_ = 0;
    uint64_t dev_ = 0;
    uint64_t ino_ = 0;
    int synthesized_ = 0; // how many of "." and ".." were given
    std::unique_ptr<char[]> buf_;
    long bufLen_ = 0;
    long bufPos_ = 0;
    bool eof_ = false;
    std::string longName_;
};

// True when path names an existing folder (links followed).
bool IsExistingFolder(const std::string& path);

} // namespace vorlix
