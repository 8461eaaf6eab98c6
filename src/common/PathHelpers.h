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
// Base name of a program file: the name without extension, or the whole name when it has none.
std::string ProgramBaseName(std::string_view programPath);

// An XDG base folder: the variable's value when it is an absolute path, else
// $HOME/belowHome (freedesktop base-directory rules).
std::string XdgBaseFolder(const char* variable, std::string_view belowHome);

} // namespace vorlix
