#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace vorlix {

// Opens a file for reading only when it is a regular file holding at least one
// byte: FIFOs, sockets and devices are never opened for reading (O_NONBLOCK keeps
// a FIFO open from blocking, and the type is checked on the open descriptor).
// Returns -1 otherwise; size receives the file size.
//
// The descriptor keeps O_NONBLOCK, which reads of regular files ignore on local
// file systems; ReadAt clears it when a read still meets EAGAIN. Saving the two
// fcntl calls per file matters when a walk opens many thousands.
int OpenRegularFile(const std::string& path, int64_t& size);
int OpenRegularFileAt(int dirFd, const char* name, int64_t& size);

// pread that retries on EINTR and once, after switching to blocking reads, on EAGAIN.
ssize_t ReadAt(int fd, void* buffer, size_t count, int64_t offset);

} // namespace vorlix
