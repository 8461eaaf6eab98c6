#pragma once

class QPixmap;

namespace vorlix {

// The program's picture for the window, the about box and the progress dialog.
QPixmap ProgramPicture(int width, int height);

} // namespace vorlix
