#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vorlix {

// The sentence that sums up a search, as the window's header and the console
// show it: "N Ordner und M Dateien.  Suchzeit: S s" with grouped numbers, and
// "N Ordner und M Dateien, K nicht durchsucht.  Suchzeit: S s" when the search
// could not search K folders or files.
std::string SearchSummary(int64_t folders, int64_t files, std::string_view secondsText, int64_t skipped = 0);
// The same for a search within the hits of the last one: "In N Treffern gesucht.
// Suchzeit: S s", with ", K nicht durchsucht" before the full stop as above.
std::string RefineSummary(int64_t hits, std::string_view secondsText, int64_t skipped = 0);

} // namespace vorlix
