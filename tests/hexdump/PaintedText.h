#pragma once
#include <QColor>
#include <QPointF>
#include <QString>

#include <map>
#include <vector>

class QWidget;

namespace vorlix {
class THexDump;
}

namespace vorlix::test {

// One text run as a widget's paint routine drew it.
struct PaintedRun {
    QPointF pos; // baseline start, in the painted widget's coordinates
    QString text;
    QColor color;
};

// Renders the widget through a paint device that records the text runs instead of pixels.
std::vector<PaintedRun> PaintRuns(QWidget* widget);

// One slot of a hex dump as painted, split by the colour of its column.
struct PaintedRow {
    QString offset;
    std::vector<PaintedRun> hex;   // one run per pair
    std::vector<PaintedRun> chars; // one run per character
    QString HexText() const;       // the pairs joined by blanks
    QString CharText() const;      // the characters in order
};

// The slots of the dump's viewport that show anything, by slot number. The three
// column colours of the dump must differ from each other.
std::map<int, PaintedRow> PaintedRows(const THexDump& dump);

} // namespace vorlix::test
