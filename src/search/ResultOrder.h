#pragma once
#include "search/TFileObject.h"

namespace vorlix {

class Collation;

// The order of one column for two hits: negative when a goes before b, 0 when
// their keys are equal, positive when a goes after b; descending turns it round.
// Tmfs::SortByColumn sorts in these orders (through keys it computes once per hit).
int CompareByName(const TFileObject& a, const TFileObject& b, bool ascending, const Collation& collation);
int CompareByFolder(const TFileObject& a, const TFileObject& b, bool ascending);
int CompareByDate(const TFileObject& a, const TFileObject& b, bool ascending);
int CompareBySize(const TFileObject& a, const TFileObject& b, bool ascending);
int CompareByAttributes(const TFileObject& a, const TFileObject& b, bool ascending);

} // namespace vorlix
