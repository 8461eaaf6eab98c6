#pragma once
#include <cstdint>
#include <string_view>

namespace vorlix {

// Whether a walk that meets a file system of this statfs type (f_type) goes into
// it; a start folder inside one is walked all the same.
bool WalkerEntersFileSystem(uint64_t magic);

// Whether a mount of this type (as /proc/self/mounts names it) is offered as a drive.
bool OfferedAsDrive(std::string_view type);

} // namespace vorlix
