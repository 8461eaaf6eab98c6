#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/FileAttributes.h"

namespace vorlix {

// One attribute the program shows: its bit, its letter in the attribute text and
// its caption in the window's attribute list.
struct AttributeEntry {
    uint32_t bit;
    char letter;
    std::string_view caption;
};

// The six attributes in the order of the attribute text ("ahrstc") and of the
// window's list; the list, the text and the console's -a all read them.
inline constexpr std::array<AttributeEntry, 6> kAttributeTable{{
    {faArchive, 'a', "Archiv"},
    {faHidden, 'h', "Versteckt"},
    {faReadOnly, 'r', "Schreibgeschützt"},
    {faSystem, 's', "System"},
    {faTemporary, 't', "Temporär"},
    {faCompressed, 'c', "Komprimiert"},
}};

} // namespace vorlix
