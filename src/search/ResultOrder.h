#pragma once
#include <string>
#include <string_view>

#include "search/TFileObject.h"

namespace vorlix {

class Tmfs;

// Module state read by the comparators; set by SortByColumn before each sort.
extern bool SortAscending;

int CompareByName(const TFileObject& a, const TFileObject& b);
int CompareByFolder(const TFileObject& a, const TFileObject& b);
int CompareByDate(const TFileObject& a, const TFileObject& b);
int CompareBySize(const TFileObject& a, const TFileObject& b);
int CompareByAttributes(const TFileObject& a, const TFileObject& b);

// Stores the bits and builds the 8-character text "ahrstc" with "-" for clear bits.
void SetAttributeText(TFileObject& hit, uint32_t attributes);
// The folder text without its final "/", except for the root "/".
std::string StripTrailingBackslash(std::string_view text);

// Texts of the five columns, building and keeping size and attribute texts on first use.
std::string_view ColumnText(const Tmfs& store, TFileObject& hit, int column, std::string& folderScratch);

} // namespace vorlix
