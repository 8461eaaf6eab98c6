#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>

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

// A folder of this user's own that nobody else can enter: created (0700, with its
// missing parents) when it is missing, closed to others when it is the user's and
// open. 0 or the errno: ENOTDIR for a file or a link in its place, EPERM for a
// folder of another user's.
int MakePrivateFolder(const std::string& folder);

// Replaces the file by text in one step, through WriteThroughOwnTemporary (a new
// file is private); stale temporaries of ours in that folder go first. A link is followed and stays, also one whose target does not
// exist yet. On failure the old file stays as it was and no temporary file is
// left, unless the process is killed meanwhile.
bool WriteFileAtomically(const std::string& file, const std::string& text);

// For a file the user has agreed to replace: written as WriteFileAtomically does,
// but where the folder takes no new file while the file itself may be written (a
// writable file in a read-only folder), the file is rewritten in place, as editors
// do. Not a file the user made read-only. A failure half-way then leaves it cut.
bool WriteConfirmedFile(const std::string& file, const std::string& text);

// Files that are written under a temporary name and renamed into place get a name
// no person would choose: hidden, a marker, random letters and a check of them.
bool IsOwnTemporaryName(std::string_view name);

// Creates a temporary file of ours in folder (with or without a trailing "/"),
// never an existing one, and holds it locked until it is closed: a writer that is
// alive keeps its file. path receives the full name. -1 with errno on failure.
int CreateOwnTemporary(const std::string& folder, unsigned mode, std::string& path);
// The same below the open folder dirFd; name receives the temporary's name.
int CreateOwnTemporaryAt(int dirFd, unsigned mode, std::string& name);

// How a complete temporary takes the name of its target.
enum class Placing { Replace, NoReplace };

// Every file the program writes under a temporary name goes through here. A
// temporary of ours is created in the target's folder with newMode; a file it
// replaces lends it its rights and, where allowed, its owner before the first
// byte is written, so that a writer killed half-way leaves nothing more open than
// what was there. It is filled by fill (0 or an errno), closed and renamed to
// target. Where it replaces a file, it is synced before the rename and the folder
// after it: what a crash leaves is the old file or the whole new one, never a part
// under the target's name. On failure the temporary is removed. replaced: the stat of the file at target, or
// null for none. 0 or the errno.
int WriteThroughOwnTemporary(const std::string& target, const struct stat* replaced, mode_t newMode,
                             Placing placing, const std::function<int(int fd)>& fill);

// How long a temporary of ours lies untouched and unlocked before it counts as
// left behind by a writer that was killed.
constexpr int64_t kStaleTemporarySeconds = 600;

// Removes from folder the temporaries that writers of ours left when they were
// killed: our name, a regular file with one link, owned by the effective user, not
// locked by a writer, untouched for kStaleTemporarySeconds. Nothing else is touched.
void RemoveStaleTemporaries(const std::string& folder);
// The same for the open folder dirFd.
void RemoveStaleTemporariesAt(int dirFd);
// Removes the temporary of ours name below dirFd, whatever its age, unless a
// writer that is alive holds it; false when it is there and stays.
bool RemoveUnusedTemporaryAt(int dirFd, const char* name);
// The same, only when the folder itself has not changed for that long: for writers
// of many files into one folder, which then list it once and not once per file.
void RemoveStaleTemporariesOfQuietFolder(const std::string& folder);

// A write beyond the file size limit (ulimit -f) fails with EFBIG, which the
// writer reports, instead of killing the process with SIGXFSZ.
void IgnoreFileSizeSignal();

// True when file exists (links followed) and its owner's write bit is clear or it
// is immutable: the user made it read-only. Checked explicitly, since root is
// never refused.
bool IsReadOnlyFile(const std::string& file);

// The path that file leads to through links, also when the last target does not
// exist; empty for a loop of links.
std::string ResolveLinks(const std::string& file);

} // namespace vorlix
