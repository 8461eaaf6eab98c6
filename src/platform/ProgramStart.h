#pragma once
#include <string>
#include <vector>

namespace vorlix {

// The program's full path: a name with a "/" as it stands when it is an executable
// file, else the first executable file of that name in PATH; empty when none.
std::string FindProgram(const std::string& name);

// Starts argv[0] (looked up as FindProgram does) with the arguments argv[1..] as
// they stand, byte for byte: no shell parses them. The program runs in its own
// session and is not waited for. Returns 0 once the program runs, else the errno
// of the failure (ENOENT when it cannot be found).
int StartDetached(const std::vector<std::string>& argv);

} // namespace vorlix
