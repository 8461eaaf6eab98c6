#pragma once
#include <string>
#include <string_view>

namespace vorlix {

// Writes all of text to fd, going on after short writes and interruptions;
// false on an error (a closed pipe included), with errno set.
bool WriteAll(int fd, std::string_view text);

// Gives each closed standard stream (0, 1, 2) a stand-in that refuses writes, so
// that no file opened later takes its number, and writing to a closed standard
// output fails instead of going somewhere unseen.
void ReserveClosedStandardStreams();

// The folder of a file, created with its parents (0700 for new folders).
bool CreateFolderOf(const std::string& file);

// Replaces the file by text in one step: a temporary file <file>.XXXXXX in the
// same folder is written, synced and renamed over it. A link is followed and stays,
// also one whose target does not exist yet. On failure the old file stays as it
// was and no temporary file is left, unless the process is killed meanwhile.
bool WriteFileAtomically(const std::string& file, const std::string& text);

// Removes the temporary files that WriteFileAtomically left beside file when it
// was killed while writing: ours, not being written by anybody, and not brand new.
void RemoveStaleTemporaries(const std::string& file);

// True when file exists (links followed) and its owner's write bit is clear or it
// is immutable: the user made it read-only. Checked explicitly, since root is
// never refused.
bool IsReadOnlyFile(const std::string& file);

// The path that file leads to through links, also when the last target does not
// exist; empty for a loop of links.
std::string ResolveLinks(const std::string& file);

} // namespace vorlix
