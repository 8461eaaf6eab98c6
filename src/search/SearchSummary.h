#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vorlix {

// The sentence that sums up a search, as the window's header and the console
// show it: "N Ordner und M Dateien durchsucht.  Suchzeit: S s" with grouped
// numbers (every file looked at, hit or not), and "N Ordner und M Dateien
// durchsucht, K nicht durchsucht.  Suchzeit: S s" when the search could not
// search K folders or files.
std::string SearchSummary(int64_t folders, int64_t files, std::string_view secondsText, int64_t skipped = 0);
// The same for a search within the hits of the last one: "In N Treffern gesucht.
// Suchzeit: S s", with ", K nicht durchsucht" before the full stop as above.
std::string RefineSummary(int64_t hits, std::string_view secondsText, int64_t skipped = 0);
// The caption of the result list's first column once it holds hits: "Datei (N
// Treffer)", so that it is not taken for the files the summary counts.
std::string HitCountCaption(int64_t hits);

} // namespace vorlix
