#pragma once
#include <string>

namespace vorlix {

// An unnamed file for reading and writing below the open folder folderFd
// (O_TMPFILE): it has no name anybody could reach or replace, and it is gone
// with its last descriptor, also after a crash. Without folderFd, or where its
// file system has no unnamed files, the temporary folder ($TMPDIR, else /tmp)
// takes it. -1 with errno set when neither can.
int OpenScratchFile(int folderFd);
// The temporary folder ($TMPDIR, else /tmp) opened for OpenScratchFile; -1
// where neither opens.
int OpenScratchFolder();
// An unnamed file in memory (memfd): for small copies where no folder takes one.
int OpenMemoryFile();
// A path under /proc that opens the same file as fd (for a library that reads
// by path only); empty where /proc cannot give one.
std::string DescriptorPath(int fd);

} // namespace vorlix
