#pragma once
#include <string>

namespace vorlix {

// The program's version, built in from CMake: "1", "1.2", "1.2.3" or "1.2.3.4" by parts.
std::string GetVersionText(int parts);

} // namespace vorlix
