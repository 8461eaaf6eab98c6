#include "mainwindow/ProgramIcon.h"

namespace vorlix {

QIcon ProgramIcon()
{
    // One picture per size, as installed: nothing is scaled at run time, and the
    // 16 px one is drawn on its own pixel grid.
    static const int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
    QIcon icon;
    for (int size : kSizes)
        icon.addFile(QStringLiteral(":/icons/%1x%1/vorlix.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace vorlix
