#pragma once
#include <string>
#include <string_view>

namespace vorlix {

// An XDG base folder: the variable's value when it is an absolute path, else
// $HOME/belowHome (freedesktop base-directory rules).
std::string XdgBaseFolder(const char* variable, std::string_view belowHome);

} // namespace vorlix
