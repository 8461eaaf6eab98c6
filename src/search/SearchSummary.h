#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vorlix {

// The sentence that sums up a search, as the window's header and the console
// show it: "N Ordner und M Dateien.  Suchzeit: S s" with grouped numbers.
std::string SearchSummary(int64_t folders, int64_t files, std::string_view secondsText);

} // namespace vorlix
