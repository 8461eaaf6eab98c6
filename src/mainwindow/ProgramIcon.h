#pragma once
#include <QIcon>

namespace vorlix {

// The program's icon in every size the desktop installs (16 to 256 px), built into
// the program, so a window shows it also when run from the build folder.
QIcon ProgramIcon();

} // namespace vorlix
