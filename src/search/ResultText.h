#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "search/TFileObject.h"

namespace vorlix {

class Tmfs;

// Stores the bits and builds the 8-character text "ahrstc" with "-" for clear bits.
void SetAttributeText(TFileObject& hit, uint32_t attributes);
// The folder text without its final "/", except for the root "/".
std::string StripTrailingBackslash(std::string_view text);

// Texts of the five columns, building and keeping size and attribute texts on first use.
std::string_view ColumnText(const Tmfs& store, TFileObject& hit, int column, std::string& folderScratch);

} // namespace vorlix
