#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace vorlix {

// Seconds and nanoseconds since 1970-01-01 UTC.
struct UnixTime {
    int64_t seconds = 0;
    int32_t nanoseconds = 0;
};

// What a properties dialog shows of one file. A link is described by its target
// (size, times, rights, owner), with the link's own text beside it.
struct FileDetails {
    int error = 0; // errno of the failed look-up; the rest is empty then
    mode_t mode = 0;
    int64_t size = 0;
    std::optional<UnixTime> born; // not every file system keeps it
    UnixTime modified;
    UnixTime accessed;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string owner; // user name, or the number when it has none
    std::string group;
    bool isLink = false;
    std::string linkTarget;
};

FileDetails ReadFileDetails(const std::string& path);

// Whether a directory entry of that name exists (a dangling link counts).
bool PathExists(const std::string& path);
// Whether both paths lead to one file (links followed): a copy from one onto the
// other would copy the file onto itself.
bool IsSameFile(const std::string& a, const std::string& b);

// Up to max bytes from the start of a regular file; empty for anything else.
std::string ReadFileStart(const std::string& path, size_t max);

// "-rw-r--r--" with the kind of file first and s/t for the special bits.
std::string PermissionText(mode_t mode);
// The permission bits in octal, four digits ("0644").
std::string PermissionOctal(mode_t mode);

} // namespace vorlix
