#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "search/HitPlace.h"
#include "search/TFileObject.h"

namespace vorlix {

class Tmfs;

// Stores the bits and builds the 8-character text "ahrstc" with "-" for clear bits.
void SetAttributeText(TFileObject& hit, uint32_t attributes);
// The folder text without its final "/", except for the root "/".
std::string StripTrailingBackslash(std::string_view text);

// "ZEILE: TEXT": the line of the first match, then the text around it, with at
// most kPlaceLeadMax bytes before the match (more is cut and shown as "…").
// Inside an archive or a PDF, the member or page first: "ordner/notiz.txt: 12: TEXT".
inline constexpr size_t kPlaceLeadMax = 24;
void AppendPlaceText(std::string& out, const HitPlace& place);

// Texts of the columns, building and keeping size and attribute texts on first use;
// "Fundstelle" is empty for a hit without a place.
std::string_view ColumnText(const Tmfs& store, TFileObject& hit, int column, std::string& scratch);

} // namespace vorlix
