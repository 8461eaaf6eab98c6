#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "search/myFFRecr.h"

namespace vorlix {

// A search saved for later: a small UTF-8 text of "key=value" lines under the
// header "[Vorlix-Suche]", with the format's version and every criterion, the start
// folders in their order. Values are escaped where they are no text: "\\", "\n",
// "\r", "\xHH" for each byte that is not part of valid UTF-8 and for other control
// characters, and for a blank or tab at either end, so that any name of bytes comes
// back as it went. The attribute switches and the hidden entries are kept as the
// window and the console set them: the attributes and the hidden box, with
// ApplyAttributeRules applied on reading.

// The name a saved search's file ends with.
inline constexpr std::string_view kSavedSearchSuffix = ".vorlix-suche";
// The format this version writes and reads.
inline constexpr int kSavedSearchVersion = 1;
// Larger files were not written by the program and are not read.
inline constexpr size_t kSavedSearchMaxSize = 1 << 20;

// The file's text.
std::string SavedSearchText(const myFFRecr& criteria);

// The criteria of a file's text, or nullopt with a German message in error: the
// whole file is good or none of it is taken.
std::optional<myFFRecr> ParseSavedSearch(std::string_view text, std::string& error);

// Writes the file in one step (a temporary file in its folder, renamed into place);
// on failure the old file stays and error holds a German message naming the file.
bool SaveSearchFile(const std::string& path, const myFFRecr& criteria, std::string& error);

// Reads the file; nullopt with a German message naming the file.
std::optional<myFFRecr> LoadSearchFile(const std::string& path, std::string& error);

} // namespace vorlix
