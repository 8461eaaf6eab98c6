#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "search/HitPlace.h"
#include "search/TFileObject.h"
#include "search/myFFRecr.h"

namespace vorlix {

class Tmfs;

// The 8-character text "ahrstc" of the bits, "-" for clear bits, then two blanks.
std::string_view AttributeText(uint32_t attributes, char (&text)[8]);
// The folder text without its final "/", except for the root "/".
std::string StripTrailingBackslash(std::string_view text);

// "ZEILE: TEXT": the line of the first match, then the text around it, with at
// most kPlaceLeadMax bytes before the match (more is cut at the start of a word
// where one lies in them, and shown as "…").
// Inside an archive or a PDF, the member or page first: "ordner/notiz.txt: 12: TEXT".
inline constexpr size_t kPlaceLeadMax = 24;
void AppendPlaceText(std::string& out, const HitPlace& place);

// The caption of the date column for the time the hits keep: "Datum", or with
// the time named ("Datum (Zugriff)").
std::string DateColumnTitle(DateKind time);

// The text of a column of hit index, built in scratch where it is not the
// store's own; "Fundstelle" is empty for a hit without a place.
std::string_view ColumnText(const Tmfs& store, int index, int column, std::string& scratch);

} // namespace vorlix
