/*
 * Records the text a widget draws instead of pixels. PaintRuns renders the widget onto
 * RecordingDevice, whose RecordingEngine stores each text item with its position mapped through
 * the current transform and the pen colour in force. PaintedRows runs this over a THexDump's
 * viewport and files each run into a slot by its baseline y and into the offset, hex or character
 * column by its colour. It then orders the runs of each slot from left to right.
 */
#include "PaintedText.h"

#include "hexdump/THexDump.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <QPaintDevice>
#include <QPainter>
#include <QTextItem>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace vorlix::test {

namespace {

class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // QPainter passes state changes before the next draw call, so transform_ and pen_ always hold
    // what applies to the next text item.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            transform_ = state.transform();
        if (state.state() & QPaintEngine::DirtyPen)
            pen_ = state.pen().color();
    }
    // Pixmaps and paths are dropped; only text items are recorded.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // Mapping through the transform turns the painter-local point into device coordinates, so
        // pos stays right even when the paint code translates the painter.
        runs.push_back({transform_.map(p), item.text(), pen_});
    }
    Type type() const override { return QPaintEngine::User; }

    std::vector<PaintedRun> runs;

private:
    QTransform transform_;
    QColor pen_;
};

class RecordingDevice : public QPaintDevice {
public:
    explicit RecordingDevice(QSize size) : size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine; }
    // Fixed 96 dpi and a pixel ratio of 1 keep the rendering independent of the screen the test
    // runs on.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }
    // Mutable because paintEngine is const but must return a writable engine.
    mutable RecordingEngine engine;

private:
    QSize size_;
};

QString Joined(const std::vector<PaintedRun>& runs, const QString& separator)
{
    QStringList parts;
    for (const PaintedRun& run : runs)
        parts << run.text;
    return parts.join(separator);
}

} // namespace

std::vector<PaintedRun> PaintRuns(QWidget* widget)
{
    RecordingDevice device(widget->size());
    // Empty render flags draw neither the window background nor child widgets, so only the
    // widget's own paint code is recorded.
    widget->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
    return device.engine.runs;
}

QString PaintedRow::HexText() const { return Joined(hex, QStringLiteral(" ")); }
QString PaintedRow::CharText() const { return Joined(chars, QString()); }

std::map<int, PaintedRow> PaintedRows(const THexDump& dump)
{
    std::map<int, PaintedRow> rows;
    for (PaintedRun& run : PaintRuns(dump.viewport())) {
        // Tab runs carry no digits; blanks are characters of the character column.
        if (run.color != dump.AnsiCharColor())
            run.text.remove(QLatin1Char('\t'));
        if (run.text.isEmpty())
            continue;
        // The baseline lies inside its row, so floor of y over the row height gives the slot: with
        // rows 17 pixels high, a baseline at y 30 lands in slot 1.
        PaintedRow& row = rows[int(std::floor(run.pos.y() / dump.RowHeight()))];
        // A run of any other colour still creates its slot, but it adds nothing to it.
        if (run.color == dump.AddressColor())
            row.offset += run.text;
        else if (run.color == dump.HexDataColor())
            row.hex.push_back(run);
        else if (run.color == dump.AnsiCharColor())
            row.chars.push_back(run);
    }
    for (auto& [slot, row] : rows) {
        // Sorting by x puts pairs and characters in screen order, whatever order they were painted
        // in.
        auto byX = [](const PaintedRun& a, const PaintedRun& b) { return a.pos.x() < b.pos.x(); };
        std::sort(row.hex.begin(), row.hex.end(), byX);
        std::sort(row.chars.begin(), row.chars.end(), byX);
    }
    return rows;
}

} // namespace vorlix::test
