/*
 * Fills the FindData facts that need a stat. SetName resets statDone_, so the next accessor calls
 * doStat, which stats the name below dirFd, following links and falling back to the link itself.
 * SetStat and SetStatFrom set the facts without a stat. takeFacts maps a statx to attributes,
 * times, size, device and inode.
 */
#include "platform/FindData.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace vorlix {

void FindData::SetName(std::string_view name)
{
    // Longer names are cut to MaxName; the array keeps one byte for the terminator.
    const size_t n = name.size() < MaxName ? name.size() : MaxName;
    std::memcpy(cFileName, name.data(), n);
    cFileName[n] = '\0';
    nameLength = static_cast<uint16_t>(n);
    // A leading dot hides a name, except "." and "..".
    isHidden = n > 0 && cFileName[0] == '.' && !(n == 1 || (n == 2 && cFileName[1] == '.'));
    statDone_ = false;
}

void FindData::SetStat(uint32_t attributes, FileTime lastWrite, uint64_t size, bool regular)
{
    attributes_ = attributes;
    lastWrite_ = lastWrite;
    size_ = size;
    regular_ = regular;
    modified_ = FileTimeToUnixSeconds(lastWrite);
    // Only the modification time follows from lastWrite; the other times are zero and there is no
    // birth time.
    changed_ = accessed_ = born_ = 0;
    hasBirth_ = false;
    statError_ = 0;
    statDone_ = true;
}

namespace {

uint32_t attributesOf(const struct statx& st, bool hidden)
{
    // Folders map to faDirectory and regular files to faArchive; links, devices, pipes and sockets
    // map to faSystem.
    const mode_t type = st.stx_mode & S_IFMT;
    uint32_t a = 0;
    if (type == S_IFDIR)
        a |= faDirectory;
    else if (type == S_IFREG)
        a |= faArchive;
    else
        a |= faSystem;
    if (!(st.stx_mode & S_IWUSR) || (st.stx_attributes & STATX_ATTR_IMMUTABLE))
        a |= faReadOnly;
    if (st.stx_attributes & STATX_ATTR_COMPRESSED)
        a |= faCompressed;
    if (hidden)
        a |= faHidden;
    return a;
}

} // namespace

void FindData::doStat() const
{
    // Marked done first, so a failed stat is not retried and the zeroed defaults stay.
    statDone_ = true;
    statError_ = 0;
    regular_ = false;
    attributes_ = isHidden ? uint32_t{faHidden} : 0u;
    lastWrite_ = 0;
    size_ = 0;
    modified_ = changed_ = accessed_ = born_ = 0;
    hasBirth_ = false;
    // Without a folder descriptor the entry keeps only its hidden bit.
    if (dirFd < 0)
        return;
    struct statx st;
    // Links are followed: a link to a file reports the file, a link to a folder the
    // folder. A dangling link keeps its own data.
    if (::statx(dirFd, cFileName, AT_NO_AUTOMOUNT, kStatMask, &st) != 0) {
        const int followError = errno;
        if (::statx(dirFd, cFileName, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatMask, &st) != 0) {
            // The error of the followed stat is reported, since that is the stat the facts are
            // meant to come from.
            statError_ = followError;
            return;
        }
    }
    takeFacts(st);
}

void FindData::SetStatFrom(const struct statx& st)
{
    statDone_ = true;
    statError_ = 0;
    takeFacts(st);
}

void FindData::takeFacts(const struct statx& st) const
{
    attributes_ = attributesOf(st, isHidden);
    // The directory bit from the listing is kept even when statx reports another type.
    if (isDirectory)
        attributes_ |= faDirectory;
    regular_ = (st.stx_mode & S_IFMT) == S_IFREG;
    lastWrite_ = UnixToFileTime(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec);
    // tv_nsec is never negative: tv_sec is the second the time lies in, also before 1970.
    modified_ = st.stx_mtime.tv_sec;
    changed_ = st.stx_ctime.tv_sec;
    accessed_ = st.stx_atime.tv_sec;
    hasBirth_ = (st.stx_mask & STATX_BTIME) != 0;
    born_ = hasBirth_ ? st.stx_btime.tv_sec : 0;
    // Folders and other non-regular entries report size 0.
    size_ = regular_ ? st.stx_size : 0;
    // Major number in the high 32 bits and minor number in the low 32 bits, so both fit in one
    // value.
    dev_ = (static_cast<uint64_t>(st.stx_dev_major) << 32) | st.stx_dev_minor;
    ino_ = st.stx_ino;
}

} // namespace vorlix
