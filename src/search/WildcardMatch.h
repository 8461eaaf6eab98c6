#pragma once
#include <string_view>

namespace vorlix {

// True when the whole name matches the whole pattern: "*" stands for any run of
// characters (also none), "?" for exactly one UTF-8 character (or one byte that is
// not valid UTF-8); every other byte stands for itself.
bool WildcardMatch(std::string_view name, std::string_view pattern);

} // namespace vorlix
