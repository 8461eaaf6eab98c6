#pragma once
#include <string>

namespace vorlix {

// Opens a file for reading only when it is a regular file: FIFOs, sockets and
// devices are never opened for reading (O_NONBLOCK keeps a FIFO open from
// blocking, and the type is checked on the open descriptor). Returns -1 otherwise.
int OpenRegularFile(const std::string& path);
int OpenRegularFileAt(int dirFd, const char* name);

} // namespace vorlix
