/*
 * Resolves an XDG base folder, using the variable only when it is absolute; without HOME the
 * result starts at the root.
 */
#include "platform/XdgBaseFolder.h"

#include <cstdlib>

namespace vorlix {

std::string XdgBaseFolder(const char* variable, std::string_view belowHome)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "") + "/" + std::string(belowHome);
}

} // namespace vorlix
