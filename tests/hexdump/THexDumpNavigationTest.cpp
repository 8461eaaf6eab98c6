// Keys, scroll codes, the scroll bar, the mouse and the one-line scroll.
#include "HexDumpFixture.h"

#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>

#include <vector>

namespace vorlix::test {
namespace {

// 100 lines of 16 bytes; ten whole rows and half of an eleventh are visible.
class NavigationTest : public HexDumpFixture {
protected:
    // The fixture leaves 1600 bytes on a client area 74 cells wide and 10 rows plus half a row
    // high. At 16 bytes a line that gives 1600 / 16 = 100 lines. LinesOnPage counts the partial
    // slot, so it is 11 while only 10 rows are whole.
    void SetUp() override
    {
        HexDumpFixture::SetUp();
        dump->DumpFile(File("hundred.bin", Bytes(1600)));
        SetClientCells(74, 10, dump->RowHeight() / 2);
        ASSERT_EQ(dump->LineBytes(), 16);
        ASSERT_EQ(dump->TotalLines(), 100);
        ASSERT_EQ(dump->LinesOnPage(), 11);
    }
    // The scroll bar's value is compared with FirstShownLine throughout, so every move must reach
    // both.
    QScrollBar* Bar() const { return dump->verticalScrollBar(); }
};

TEST_F(NavigationTest, KeysMoveTheCaretAndKeepItAmongTheWholeLines)
{
    const struct {
        Qt::Key key;
        int64_t caret;
        int64_t top;
    } steps[] = {
        {Qt::Key_Up, 0, 0}, // stays on line 0
        {Qt::Key_Down, 1, 0},
        {Qt::Key_PageDown, 12, 3}, // by LinesOnPage; 12 becomes the last whole line
        {Qt::Key_Left, 12, 3},
        {Qt::Key_Right, 12, 3},
        {Qt::Key_PageUp, 1, 1},
        {Qt::Key_End, 99, 90},
        {Qt::Key_Down, 99, 90}, // stays on the last line
        {Qt::Key_PageUp, 88, 88},
        {Qt::Key_Home, 0, 0},
        {Qt::Key_PageUp, 0, 0},
    };
    for (const auto& s : steps) {
        QTest::keyClick(dump.get(), s.key);
        EXPECT_EQ(dump->CaretLine(), s.caret) << "key " << s.key;
        EXPECT_EQ(dump->FirstShownLine(), s.top) << "key " << s.key;
        EXPECT_EQ(Bar()->value(), s.top) << "key " << s.key;
    }
}

TEST_F(NavigationTest, EndMakesTheLastLineTheLastWholeOne)
{
    QTest::keyClick(dump.get(), Qt::Key_End);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 10u); // slot 10, partly visible, has no line left to show
    EXPECT_EQ(rows.at(0).offset, "000005A0:");
    EXPECT_EQ(rows.at(9).offset, "00000630:");
    EXPECT_EQ(rows.at(9).HexText(), "30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F");
}

TEST_F(NavigationTest, ScrollCodesMoveTheTopLineOnly)
{
    using C = THexDump::TScrollCode;
    const struct {
        int64_t top;
        C code;
        int64_t thumb;
        int64_t expected;
    } cases[] = {
        {0, C::LineUp, 0, 0},
        {0, C::LineDown, 0, 1},
        {5, C::LineUp, 0, 4},
        {0, C::PageDown, 0, 10}, // by LinesOnPage - 1
        {15, C::PageUp, 0, 5},
        {5, C::PageUp, 0, 0},
        {95, C::PageDown, 0, 99},
        {99, C::LineDown, 0, 99},
        {0, C::ThumbTrack, 42, 42},
        {0, C::ThumbPosition, 500, 99},
        {7, C::Top, 0, 7},
        {7, C::Bottom, 0, 7},
        {7, C::EndScroll, 0, 7},
    };
    for (const auto& c : cases) {
        dump->ScrollToLine(c.top);
        // This is an ASSERT so that a start that did not take ends the case instead of blaming the
        // scroll code.
        ASSERT_EQ(dump->FirstShownLine(), c.top);
        dump->VScroll(c.code, c.thumb);
        EXPECT_EQ(dump->FirstShownLine(), c.expected) << "from " << c.top << " code " << int(c.code);
        EXPECT_EQ(Bar()->value(), c.expected);
        EXPECT_EQ(dump->CaretLine(), 0);
    }
}

// The maximum of 99 is TotalLines - 1. A single step is one line and a page step is 10 (1 -> 11).
// Setting the value to 50 shows offset 50 * 16 = 800 = 0x320 in the first row.
TEST_F(NavigationTest, ScrollBarDrivesTheView)
{
    EXPECT_EQ(Bar()->maximum(), 99);
    Bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(dump->FirstShownLine(), 1);
    Bar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(dump->FirstShownLine(), 11);
    EXPECT_EQ(Bar()->value(), 11);
    Bar()->setValue(50); // a drag of the thumb
    EXPECT_EQ(dump->FirstShownLine(), 50);
    EXPECT_EQ(Rows().at(0).offset, "00000320:");
    Bar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(dump->FirstShownLine(), 49);
}

// Records the region of each paint event it sees. It returns false so the widget still paints.
class PaintRecorder : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
    std::vector<QRegion> regions;
};

// A one-line scroll must repaint only the strip it uncovers: the bottom row after LineDown, the
// top row after LineUp. A page scroll repaints the whole viewport.
TEST_F(NavigationTest, OneLineScrollPaintsOnlyTheUncoveredStrip)
{
    QWidget* view = dump->viewport();
    const int w = view->width();
    const int h = view->height();
    const int row = dump->RowHeight();
    // Flushing pending paints before the filter is installed keeps them out of the first case's
    // count.
    QApplication::processEvents();
    PaintRecorder recorder;
    view->installEventFilter(&recorder);

    const struct {
        THexDump::TScrollCode code;
        QRegion painted;
    } cases[] = {
        {THexDump::TScrollCode::LineDown, QRect(0, h - row, w, row)},
        {THexDump::TScrollCode::LineDown, QRect(0, h - row, w, row)},
        {THexDump::TScrollCode::LineUp, QRect(0, 0, w, row)},
        {THexDump::TScrollCode::PageDown, QRect(0, 0, w, h)},
    };
    for (const auto& c : cases) {
        recorder.regions.clear();
        dump->VScroll(c.code);
        // This delivers the paint that VScroll queued, so exactly one region is expected per code.
        QApplication::processEvents();
        ASSERT_EQ(recorder.regions.size(), 1u) << "code " << int(c.code);
        EXPECT_EQ(recorder.regions[0], c.painted) << "code " << int(c.code);

        // What is on screen after moving the old pixels equals a fresh paint.
        const QImage onScreen = dump->screen()->grabWindow(dump->window()->winId()).toImage();
        const QPoint at = view->mapTo(dump->window(), QPoint(0, 0));
        // QImage equality also compares formats, so the fresh grab is converted to the screen
        // grab's format.
        const QImage fresh = view->grab().toImage().convertToFormat(onScreen.format());
        EXPECT_EQ(onScreen.copy(QRect(at, view->size())), fresh) << "code " << int(c.code);
    }
    view->removeEventFilter(&recorder);
}

// A right click takes the focus without moving the caret. The y values sit 2 pixels into a slot so
// the hit falls clearly inside it.
TEST_F(NavigationTest, ClicksMoveTheCaretAndTakeTheFocus)
{
    dump->clearFocus();
    ASSERT_FALSE(dump->hasFocus());
    const int row = dump->RowHeight();
    QWidget* view = dump->viewport();

    QTest::mouseClick(view, Qt::RightButton, {}, QPoint(20, 3 * row + 2));
    EXPECT_TRUE(dump->hasFocus());
    EXPECT_EQ(dump->CaretLine(), 0);

    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 3 * row + 2));
    EXPECT_EQ(dump->CaretLine(), 3);
    EXPECT_EQ(dump->FirstShownLine(), 0);

    // The half-visible slot: its line is scrolled up to the last whole row.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 10 * row + 2));
    EXPECT_EQ(dump->CaretLine(), 10);
    EXPECT_EQ(dump->FirstShownLine(), 1);

    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 2));
    EXPECT_EQ(dump->CaretLine(), 1);
}

TEST_F(NavigationTest, TheWheelScrollsTheViewButNotTheCaret)
{
    // Sends a purely vertical angle delta with no pixel delta straight to the viewport. One notch
    // is 120.
    const auto wheel = [this](int delta) {
        const QPointF at(20, 20);
        QWheelEvent event(at, dump->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(dump->viewport(), &event);
    };
    // The lines per notch come from the platform setting, so the expectations are scaled by it
    // rather than fixed.
    const int lines = QApplication::wheelScrollLines();
    wheel(-120);
    EXPECT_EQ(dump->FirstShownLine(), lines);
    wheel(-60); // half a notch waits for the other half
    EXPECT_EQ(dump->FirstShownLine(), lines);
    wheel(-60);
    EXPECT_EQ(dump->FirstShownLine(), 2 * lines);
    wheel(1200);
    EXPECT_EQ(dump->FirstShownLine(), 0);
    EXPECT_EQ(dump->CaretLine(), 0);
    EXPECT_EQ(Bar()->value(), 0);
}

// With no data, keys, clicks and both scroll codes must leave every position at 0 and paint no
// rows.
TEST_F(NavigationTest, WithoutDataInputLeavesEverythingAtZero)
{
    dump->ClearDump();
    ASSERT_FALSE(dump->HasData());
    QTest::keyClick(dump.get(), Qt::Key_End);
    QTest::keyClick(dump.get(), Qt::Key_PageDown);
    QTest::mouseClick(dump->viewport(), Qt::LeftButton, {}, QPoint(20, 5 * dump->RowHeight()));
    dump->VScroll(THexDump::TScrollCode::PageDown);
    dump->VScroll(THexDump::TScrollCode::ThumbTrack, 30);
    EXPECT_EQ(dump->CaretLine(), 0);
    EXPECT_EQ(dump->FirstShownLine(), 0);
    EXPECT_EQ(dump->TotalLines(), 0);
    EXPECT_EQ(Bar()->maximum(), 0);
    EXPECT_TRUE(Rows().empty());
}

} // namespace
} // namespace vorlix::test
