#pragma once
#include <string>
#include <string_view>

namespace vorlix {

// Last path part cut before its first "."; empty when that part holds no ".".
std::string FileBaseName(std::string_view path);
// Path with a trailing "/" (an empty path gives "/").
std::string AddBackslash(std::string_view path);
// One double quote removed from each end, each end on its own.
std::string StripQuotes(std::string_view text);
// Text in double quotes when it contains a blank.
std::string QuoteIfBlank(std::string_view text);

} // namespace vorlix
