#pragma once
#include <string>
#include <string_view>

namespace vorlix {

// Writes all of text to fd, going on after short writes and interruptions;
// false on an error (a closed pipe included).
bool WriteAll(int fd, std::string_view text);

// The folder of a file, created with its parents (0700 for new folders).
bool CreateFolderOf(const std::string& file);

// Replaces the file by text in one step: a temporary file in the same folder is
// written, synced and renamed over it. A link is followed and stays. On failure
// the old file stays as it was and no temporary file is left.
bool WriteFileAtomically(const std::string& file, const std::string& text);

} // namespace vorlix
