/*
 * Reads a folder's entries in raw getdents64 batches into one 64 KiB buffer that lasts as long as
 * the object, and hands them out one at a time as FindData. Open opens a path itself, owns the
 * descriptor and records its device and inode, while Attach borrows a descriptor. Both reset the
 * read state through start, and Close only closes what Open owned. Next first gives made-up "."
 * and ".." entries, then walks each batch record by record and skips the real ones.
 */
#include "platform/FolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/FolderDescriptors.h"

namespace vorlix {

namespace {

constexpr long kBufferSize = 64 * 1024;

// Layout of one record that getdents64 writes. d_reclen is the byte distance to the next record,
// and d_name ends in a NUL.
struct linux_dirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

bool isDotOrDotDot(const char* n)
{
    return n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'));
}

} // namespace

FolderListing::FolderListing() : buf_(new char[kBufferSize]) {}

FolderListing::~FolderListing() { Close(); }

bool FolderListing::Open(const std::string& path)
{
    Close();
    fd_ = OpenFolderPath(path);
    if (fd_ < 0) {
        error_ = errno;
        return false;
    }
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
        error_ = errno;
        Close();
        return false;
    }
    owned_ = true;
    dev_ = static_cast<uint64_t>(st.st_dev);
    ino_ = static_cast<uint64_t>(st.st_ino);
    start();
    return true;
}

void FolderListing::Attach(int folderFd)
{
    Close();
    fd_ = folderFd;
    owned_ = false;
    // An attached folder reports device and inode 0.
    dev_ = ino_ = 0;
    start();
}

void FolderListing::start()
{
    error_ = 0;
    synthesized_ = 0;
    bufLen_ = bufPos_ = 0;
    eof_ = false;
}

void FolderListing::Close()
{
    if (fd_ >= 0 && owned_)
        ::close(fd_);
    fd_ = -1;
    owned_ = false;
}

bool FolderListing::fill()
{
    if (eof_)
        return false;
    // n > 0 is the byte count of whole records, and 0 is the end of the folder. eof_ stops any
    // further read after the end or an error.
    const long n = ::syscall(SYS_getdents64, fd_, buf_.get(), kBufferSize);
    if (n <= 0) {
        // A folder removed while it is listed reads as ENOENT.
        if (n < 0)
            error_ = errno;
        eof_ = true;
        return false;
    }
    bufLen_ = n;
    bufPos_ = 0;
    return true;
}

bool FolderListing::Next(FindData& fd)
{
    if (fd_ < 0)
        return false;
    fd.dirFd = fd_;
    // "." and ".." always come first, whatever order the file system uses.
    if (synthesized_ < 2) {
        fd.SetName(synthesized_ == 0 ? "." : "..");
        fd.dirType = DT_DIR;
        fd.isDirectory = true;
        ++synthesized_;
        return true;
    }
    for (;;) {
        if (bufPos_ >= bufLen_ && !fill())
            return false;
        const auto* d = reinterpret_cast<const linux_dirent64*>(buf_.get() + bufPos_);
        // Advanced before the dot check, so skipped records are passed over too.
        bufPos_ += d->d_reclen;
        if (isDotOrDotDot(d->d_name))
            continue;
        const size_t length = std::strlen(d->d_name);
        fd.SetName(std::string_view(d->d_name, length));
        fd.nameTooLong = length > FindData::MaxName;
        // longName_ is only replaced for such names, so it keeps the last long name until another
        // one comes.
        if (fd.nameTooLong)
            longName_.assign(d->d_name, length);
        fd.dirType = d->d_type;
        fd.isDirectory = false;
        // When the listing gives a link or no type, the entry's attributes decide whether it
        // counts as a folder.
        if (d->d_type == DT_DIR)
            fd.isDirectory = true;
        else if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN)
            fd.isDirectory = (fd.Attributes() & faDirectory) != 0;
        else
            fd.isDirectory = false;
        return true;
    }
}

bool FolderListing::OnPseudoFileSystem() const
{
    return vorlix::OnPseudoFileSystem(fd_);
}

bool IsExistingFolder(const std::string& path)
{
    // O_PATH needs no read permission on the folder, and O_DIRECTORY makes anything that is not a
    // folder fail.
    const int fd = OpenLongPath(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace vorlix
