/*
 * Sets a file's access and write times from a FileTime. ToTimespec turns the FileTime's
 * 100-nanosecond ticks into a timespec counted from 1970. SetFileTimes first refuses files without
 * the owner's write bit or with the immutable attribute, then calls utimensat.
 */
#include "platform/SetFileTimes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace vorlix {

namespace {

constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

timespec ToTimespec(FileTime time)
{
    // Times before 1970 are kept: the division rounds toward minus infinity.
    const int64_t ticks = static_cast<int64_t>(time - kUnixEpochAsFileTime);
    // C++ division truncates toward zero, so a negative rest is moved up a second. Ticks of -1
    // give seconds -1 and rest 9999999, that is 999999900 nanoseconds.
    int64_t seconds = ticks / 10000000;
    int64_t rest = ticks % 10000000;
    if (rest < 0) {
        rest += 10000000;
        --seconds;
    }
    return timespec{static_cast<time_t>(seconds), static_cast<long>(rest * 100)};
}

} // namespace

int SetFileTimes(const std::string& path, FileTime time)
{
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_MODE, &st) != 0)
        return errno;
    // Only the owner's write bit is checked, whoever the caller is, so even root is refused a file
    // marked read-only.
    if (!(st.stx_mode & S_IWUSR) || (st.stx_attributes & STATX_ATTR_IMMUTABLE))
        return EROFS;
    const timespec times[2] = {ToTimespec(time), ToTimespec(time)};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 ? 0 : errno;
}

} // namespace vorlix
