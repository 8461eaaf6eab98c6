#pragma once
#include <string>
#include <vector>

namespace vorlix {

// Mount points of real file systems, "/" first, each with a trailing "/".
std::vector<std::string> MountPoints();
// The same, from the text of a mounts table (/proc/self/mounts format).
std::vector<std::string> MountPointsFromTable(const std::string& table);

} // namespace vorlix
