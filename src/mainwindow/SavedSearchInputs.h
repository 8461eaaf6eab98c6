#pragma once
#include <string>

#include "mainwindow/CriteriaPanel.h"
#include "search/myFFRecr.h"

namespace vorlix {

// An argument that names a saved search rather than a start folder: it ends in
// ".vorlix-suche" (quotes allowed) and is no folder.
bool IsSavedSearchArgument(const std::string& argument);

// The controls' inputs for the criteria of a saved search, the inverse of
// FillCriteria. What the controls cannot hold is widened to what they can: sizes to
// whole kilobytes (a minimum down, a maximum up), times to whole local days. The
// values of a panel that rolls up stay as they were in current.
CriteriaInputs CriteriaInputsOf(const myFFRecr& saved, const CriteriaInputs& current);

// What the window searches differently from a saved search after showing it, for
// the user: empty when nothing, else the parts in German, joined by commas.
std::string ShownDifferently(const myFFRecr& saved, const myFFRecr& shown);

} // namespace vorlix
