#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>

struct statx;

namespace vorlix {

// Opens a file for reading only when it is a regular file holding at least one
// byte: FIFOs, sockets and devices are never opened for reading (O_NONBLOCK keeps
// a FIFO open from blocking, and the type is checked on the open descriptor).
// Returns -1 otherwise; size receives the file size, and error (when given) the
// errno of an open that failed, or 0 when the file is no regular file or empty:
// those are not read, but nothing went wrong. Paths may be of any length.
//
// The descriptor keeps O_NONBLOCK, which reads of regular files ignore on local
// file systems; ReadAt clears it when a read still meets EAGAIN. Saving the two
// fcntl calls per file matters when a walk opens many thousands.
int OpenRegularFile(const std::string& path, int64_t& size, int* error = nullptr);
// facts, when given, receives the statx of the open file (FindData::kStatMask).
int OpenRegularFileAt(int dirFd, const char* name, int64_t& size, int* error = nullptr,
                      struct statx* facts = nullptr);

// Reads a whole small file into text without ever blocking or holding more than
// limit + 1 bytes, whatever stands at path. Missing: nothing stands at path;
// Unreadable: something may, but it could not be opened or read to its end.
enum class SmallFile { Read, Missing, Unreadable, TooLarge, NotAFile };
SmallFile ReadSmallFile(const std::string& path, size_t limit, std::string& text);

// True when the open file is now shorter than size bytes.
bool FileShrank(int fd, int64_t size);

// Hints for the kernel's read-ahead: the file will be read from start to end;
// these bytes will be read soon (the reads are started now, without waiting).
void AdviseSequential(int fd);
void AdviseWillNeed(int fd, int64_t offset, int64_t length);

// pread that retries on EINTR and once, after switching to blocking reads, on EAGAIN.
ssize_t ReadAt(int fd, void* buffer, size_t count, int64_t offset);
// A read that takes only what the page cache holds: -1 with errno EAGAIN when the
// bytes at offset would have to come from the disk first (or when the file system
// cannot tell); it never waits for the disk.
ssize_t ReadCachedAt(int fd, void* buffer, size_t count, int64_t offset);

} // namespace vorlix
