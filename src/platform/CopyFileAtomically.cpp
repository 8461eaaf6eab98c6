/*
 * Copies one regular file by handing WriteThroughOwnTemporary a callback that fills the
 * temporary's descriptor through CopyContent. Before any writing, CopyFileAtomically rejects a
 * source that is no regular file and a destination that is the source. Depending on the mode, it
 * also rejects an existing or unsuitable destination. Progress goes to onBytes every 8 MiB and
 * once at the end, and cancel is polled before each chunk.
 */
#include "platform/CopyFileAtomically.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "platform/FileWriting.h"
#include "platform/PathParts.h"
#include "platform/SetFileTimes.h"

namespace vorlix {

namespace {

// Each copy_file_range or read moves at most this much, which also bounds the bytes copied between
// cancel checks.
constexpr size_t kBufferSize = 1 << 20;
constexpr uint64_t kReportEvery = 8u << 20;

// Owns one descriptor and closes it when destroyed or reset; -1 means it holds none.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Reads the source from its start into the copy; copy_file_range where the kernel
// can, read and write where it cannot.
int CopyContent(int in, int out, uint64_t& bytes, const CopyBytesFn& onBytes, const std::atomic<bool>* cancel)
{
    bool plain = false;
    std::unique_ptr<char[]> buffer;
    uint64_t nextReport = kReportEvery;
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return ECANCELED;
        ssize_t n;
        if (!plain) {
            // Null offsets use and advance the descriptors' own file offsets.
            n = ::copy_file_range(in, nullptr, out, nullptr, kBufferSize, 0);
            // The fallback happens only while bytes is 0, so nothing was copied yet and read
            // starts at the source's start, leaving no gap.
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP
                          || errno == EBADF || errno == EPERM)
                && bytes == 0) {
                plain = true;
                continue;
            }
        } else {
            if (!buffer)
                buffer.reset(new char[kBufferSize]);
            n = ::read(in, buffer.get(), kBufferSize);
            if (n > 0 && !WriteAll(out, std::string_view(buffer.get(), static_cast<size_t>(n))))
                return errno ? errno : EIO;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A return of 0 from either call is the end of the source.
        if (n == 0)
            return 0;
        bytes += static_cast<uint64_t>(n);
        if (onBytes && bytes >= nextReport) {
            // Reports come at 8 MiB copied, then 8 MiB past each report: with 1 MiB chunks, at 8,
            // 16 and 24 MiB.
            onBytes(bytes);
            nextReport = bytes + kReportEvery;
        }
    }
}

bool IsHiddenName(std::string_view name)
{
    return !name.empty() && name[0] == '.';
}

} // namespace

CopyResult CopyFileAtomically(const std::string& source, const std::string& dest, CopyMode mode,
                              const CopyBytesFn& onBytes, const std::atomic<bool>* cancel)
{
    CopyResult result;
    // O_NONBLOCK: a FIFO must not block the open; only regular files are copied.
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat src {};
    if (in.get() < 0 || ::fstat(in.get(), &src) != 0 || !S_ISREG(src.st_mode)) {
        result.Status = CopyStatus::SourceNotOpened;
        result.Error = in.get() < 0 ? errno : EINVAL;
        return result;
    }
    // O_NONBLOCK is cleared once the type is checked, so reads of the regular file block as usual;
    // a failing fcntl is ignored.
    const int flags = ::fcntl(in.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(in.get(), F_SETFL, flags & ~O_NONBLOCK);

    struct stat old {};
    // lstat looks at the name itself, so a link there is no regular file and is refused below.
    // stat follows the link to catch a destination that leads back to the source.
    const bool destExists = ::lstat(dest.c_str(), &old) == 0;
    if (destExists) {
        struct stat followed {};
        if (::stat(dest.c_str(), &followed) == 0 && followed.st_dev == src.st_dev && followed.st_ino == src.st_ino) {
            result.Status = CopyStatus::SameFile;
            return result;
        }
        if (mode == CopyMode::KeepExisting) {
            result.Status = CopyStatus::DestinationExists;
            result.Error = EEXIST;
            return result;
        }
        if (!S_ISREG(old.st_mode) || IsHiddenName(NamePart(dest)) || IsReadOnlyFile(dest)) {
            result.Status = CopyStatus::DestinationRefused;
            result.Error = EACCES;
            return result;
        }
    }

    // What killed copies left there goes first.
    RemoveStaleTemporariesOfQuietFolder(ParentFolderOf(dest));
    // The copy stands in for the old file: its rights and owner.
    const int error = WriteThroughOwnTemporary(
        dest, destExists ? &old : nullptr, 0666,
        mode == CopyMode::KeepExisting ? Placing::NoReplace : Placing::Replace,
        [&](int out) { return CopyContent(in.get(), out, result.Bytes, onBytes, cancel); });
    if (error) {
        // Under KeepExisting, EEXIST means the NoReplace placing found the name taken.
        result.Status = error == EEXIST && mode == CopyMode::KeepExisting ? CopyStatus::DestinationExists
                                                                         : CopyStatus::WriteFailed;
        result.Error = error;
        return result;
    }
    result.Status = CopyStatus::Copied;
    // The final report gives the total even when it stayed below 8 MiB.
    if (onBytes)
        onBytes(result.Bytes);
    return result;
}

} // namespace vorlix
