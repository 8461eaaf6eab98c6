#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vorlix {

// Prepares a pattern text typed by the user as a list of wildcard patterns:
// split at "," ";" and line breaks; a plain word matches anywhere; a lone "*"
// switches the test off (empty list). Case-folded when not case-sensitive.
std::vector<std::string> BuildMaskList(std::string_view text, bool caseSensitive);

} // namespace vorlix
