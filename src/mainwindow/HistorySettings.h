#pragma once
#include "mainwindow/CriteriaPanel.h"

namespace vorlix {

class SettingsFile;

// The history of the criteria edits in a section of its own of the settings
// file, "Verlauf": one key per entry (Namen1, Ausschluss1, Text1, ... up to
// EditHistory::kMaxEntries each), the texts escaped so any of them fits a line.
CriteriaHistory LoadHistory(const SettingsFile& ini);
// Writes every entry and removes the keys of entries no longer there, so that
// a cleared history leaves nothing in the file.
void SaveHistory(SettingsFile& ini, const CriteriaHistory& history);

} // namespace vorlix
