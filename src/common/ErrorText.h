#pragma once
#include <string>

namespace vorlix {

// The German text of an errno met while reading or writing a file, whatever the
// locale; one without a text of ours still says what the system calls it.
std::string FileErrorText(int error);

} // namespace vorlix
