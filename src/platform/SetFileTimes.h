#pragma once
#include <string>

#include "platform/FileTime.h"

namespace vorlix {

// Gives the file (links followed) time as its last-access and last-write time.
// A read-only file is refused (EROFS), also for root, who could change it
// otherwise. Returns 0 or the errno of the failure. Linux keeps no settable
// creation time; the change time follows the system clock.
int SetFileTimes(const std::string& path, FileTime time);

} // namespace vorlix
