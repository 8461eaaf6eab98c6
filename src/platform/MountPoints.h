#pragma once
#include <string>
#include <vector>

namespace vorlix {

// Mount points of real file systems, "/" first, each with a trailing "/".
std::vector<std::string> MountPoints();
// The same, from the text of a mounts table (/proc/self/mounts format).
std::vector<std::string> MountPointsFromTable(const std::string& table);
// True for the types of pseudo file systems (proc, sysfs, cgroup, devpts, tmpfs, ...).
bool IsPseudoFileSystemType(const std::string& type);

} // namespace vorlix
