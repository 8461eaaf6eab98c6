/*
 * Draws the program's picture as vector shapes on a transparent pixmap of the requested size, so
 * one drawing serves any size asked for.
 */
#include "mainwindow/ProgramPicture.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vorlix {

QPixmap ProgramPicture(int width, int height)
{
    QPixmap pm(width, height);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Every coordinate below lies on a 64-unit grid, so a 32 px pixmap scales by 0.5 and the
    // folder corner (4, 14) lands at (2, 7).
    p.scale(width / 64.0, height / 64.0);
    // A folder with a magnifying glass in front of it.
    p.setPen(QPen(QColor(150, 110, 20), 2));
    p.setBrush(QColor(245, 200, 80));
    QPainterPath folder;
    folder.moveTo(4, 14);
    folder.lineTo(22, 14);
    folder.lineTo(27, 19);
    folder.lineTo(52, 19);
    folder.lineTo(52, 48);
    folder.lineTo(4, 48);
    folder.closeSubpath();
    p.drawPath(folder);
    p.setPen(QPen(QColor(40, 60, 110), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(46, 46), QPointF(59, 59));
    p.setPen(QPen(QColor(40, 60, 110), 4));
    p.setBrush(QColor(200, 225, 255, 220));
    p.drawEllipse(QPointF(38, 38), 12, 12);
    return pm;
}

} // namespace vorlix
