#pragma once
#include <cstdint>
#include <string>

#include "mainwindow/CriteriaPanel.h"

namespace vorlix {

class SettingsFile;

// What the settings file keeps of the window between runs, one field per key.
// The defaults are those of a first start.
struct WindowState {
    std::string Bounds;       // "left;top;width;height;state;", empty: the design size, centred
    CriteriaInputs Criteria;  // the attribute ticks are not kept
    std::string Path;         // the tree's folder
    int32_t ShellTreeWidth = 0;
    bool ShellTreeExpand = false;
    bool ShellTreeFiles = false;
    bool ShowHint = true;
    bool F2 = true;           // the folder side is shown
    std::string lv1Columns;   // "w0;w1;w2;w3;w4;"
};

// Reads every key of the window's section; a key that is missing or not a number
// where one is expected keeps the value of defaults.
WindowState LoadWindowState(const SettingsFile& ini, const WindowState& defaults);
// Writes every key, in the order of the file.
void SaveWindowState(SettingsFile& ini, const WindowState& state);

} // namespace vorlix
