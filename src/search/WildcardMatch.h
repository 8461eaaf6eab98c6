#pragma once
#include <string_view>

namespace vorlix {

// True when the whole name matches the whole pattern: "*" stands for any run of
// characters (also none), "?" for exactly one UTF-8 character with the combining
// marks that follow it (or one byte that is not valid UTF-8); every other byte
// stands for itself. With fullFolding, a name character whose full case folding
// is longer also matches that text in the pattern (ß matches "ss"): the name in
// its simple folding, the pattern in its full one (see PatternKey).
bool WildcardMatch(std::string_view name, std::string_view pattern, bool fullFolding = false);

} // namespace vorlix
