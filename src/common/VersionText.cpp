/*
 * Joins the built-in version numbers with dots, as many parts as asked. Any count below 2, zero or
 * negative included, gives the major number alone, and any count above 4 gives all four.
 */
#include "common/VersionText.h"

#include "VersionInfo.h"

namespace vorlix {

std::string GetVersionText(int parts)
{
    std::string s = std::to_string(VORLIX_VERSION_MAJOR);
    if (parts >= 2)
        s += "." + std::to_string(VORLIX_VERSION_MINOR);
    if (parts >= 3)
        s += "." + std::to_string(VORLIX_VERSION_PATCH);
    if (parts >= 4)
        s += "." + std::to_string(VORLIX_VERSION_TWEAK);
    return s;
}

} // namespace vorlix
