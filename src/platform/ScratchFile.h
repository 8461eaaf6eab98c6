#pragma once

namespace vorlix {

// An unnamed file for reading and writing below the open folder folderFd
// (O_TMPFILE): it has no name anybody could reach or replace, and it is gone
// with its last descriptor, also after a crash. Without folderFd, or where its
// file system has no unnamed files, the temporary folder ($TMPDIR, else /tmp)
// takes it. -1 with errno set when neither can.
int OpenScratchFile(int folderFd);

} // namespace vorlix
