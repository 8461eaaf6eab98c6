#pragma once
#include <string_view>

namespace vorlix {

// Writes all of text to fd, going on after short writes and interruptions;
// false on an error (a closed pipe included).
bool WriteAll(int fd, std::string_view text);

} // namespace vorlix
