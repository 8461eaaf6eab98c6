// The hex dump control's scrolling, keys, mouse and painting.
#include "hexdump/THexDump.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextOption>
#include <QWheelEvent>

#include <algorithm>

#include "hexdump/AnsiChars.h"

namespace vorlix {

namespace {

// Above this many lines the scroll bar runs on a scaled range: its int must not overflow.
constexpr int64_t kScaledBarMax = int64_t(1) << 30;

// Indexed by a nibble; painting and screen-reader text both use it, so the two agree.
constexpr char kHexDigits[] = "0123456789ABCDEF";

} // namespace

// ---- scroll bar -------------------------------------------------------------

int THexDump::BarValueOfLine(int64_t line) const
{
    // Up to 2^30 lines the bar value is the line itself; beyond that lines map linearly onto
    // 0..2^30, in 128-bit arithmetic because a line times 2^30 can overflow 64 bits.
    const int64_t last = TotalLines_ - 1;
    line = ClampLine(line);
    if (last <= kScaledBarMax)
        return int(line);
    return int(static_cast<__int128>(line) * kScaledBarMax / last);
}

int64_t THexDump::LineOfBarValue(int value) const
{
    const int64_t last = TotalLines_ - 1;
    if (last <= kScaledBarMax)
        return ClampLine(value);
    // Rounded up, so that the line maps back onto the same bar value.
    const __int128 scaled = static_cast<__int128>(std::max(0, value)) * last;
    return ClampLine(int64_t((scaled + kScaledBarMax - 1) / kScaledBarMax));
}

void THexDump::UpdateScrollRange()
{
    QScrollBar* bar = verticalScrollBar();
    const int64_t last = TotalLines_ - 1;
    // SettingBar keeps the valueChanged signals these calls raise from turning back into a scroll
    // through BarValueChanged.
    SettingBar = true;
    bar->setRange(0, last <= 0 ? 0 : int(std::min(last, kScaledBarMax)));
    bar->setSingleStep(1);
    // One line less than a page keeps a line of overlap between pages; the minimum of 1 covers a
    // view without a layout yet.
    bar->setPageStep(std::max(1, LinesOnPage_ - 1));
    bar->setValue(BarValueOfLine(FirstShownLine_));
    SettingBar = false;
}

// The step and page actions move by lines here, so they move one line even where
// the scaled bar has fewer values than the file has lines.
void THexDump::BarActionTriggered(int action)
{
    TScrollCode code;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = TScrollCode::LineUp; break;
    case QAbstractSlider::SliderSingleStepAdd: code = TScrollCode::LineDown; break;
    case QAbstractSlider::SliderPageStepSub: code = TScrollCode::PageUp; break;
    case QAbstractSlider::SliderPageStepAdd: code = TScrollCode::PageDown; break;
    default: return; // thumb moves arrive through valueChanged
    }
    VScroll(code);
    // At this point the slider has already moved by its own step, which on a scaled bar stands for
    // many lines; setting it to the new top line's value makes the value that follows match, so
    // BarValueChanged ignores it.
    verticalScrollBar()->setSliderPosition(BarValueOfLine(FirstShownLine_));
}

void THexDump::BarValueChanged(int value)
{
    // Ignores values set by this code and values that already match the top line, so a round trip
    // through the bar never moves the view.
    if (SettingBar || value == BarValueOfLine(FirstShownLine_))
        return;
    VScroll(TScrollCode::ThumbTrack, LineOfBarValue(value));
}

// ---- moving ----------------------------------------------------------------

int64_t THexDump::ClampLine(int64_t line) const
{
    // With no lines every line clamps to 0.
    if (TotalLines_ <= 0)
        return 0;
    return std::clamp<int64_t>(line, 0, TotalLines_ - 1);
}

void THexDump::MoveTopLine(int64_t line)
{
    line = ClampLine(line);
    // A positive delta means the view moves toward the start, so the pixels shift down by one row.
    const int64_t delta = FirstShownLine_ - line;
    if (delta == 0)
        return;
    FirstShownLine_ = line;
    QScrollBar* bar = verticalScrollBar();
    const int value = BarValueOfLine(line);
    // With a scaled bar neighbouring lines often share a value; setting it only on a change avoids
    // a needless signal.
    if (bar->value() != value) {
        SettingBar = true;
        bar->setValue(value);
        SettingBar = false;
    }
    // One line: move what is on screen and paint only the strip that comes into view.
    if (delta == 1 || delta == -1)
        viewport()->scroll(0, int(delta) * RowHeight_);
    else
        viewport()->update();
    // The visible lines changed, so screen readers are told to fetch the text again.
    ShownTextChanged();
}

void THexDump::ScrollToLine(int64_t line)
{
    if (line == FirstShownLine_)
        return;
    MoveTopLine(line);
}

void THexDump::VScroll(TScrollCode code, int64_t thumbLine)
{
    int64_t line = FirstShownLine_;
    switch (code) {
    case TScrollCode::LineUp: line -= 1; break;
    case TScrollCode::LineDown: line += 1; break;
    // With LinesOnPage_ of 1 a page step moves nothing.
    case TScrollCode::PageUp: line -= LinesOnPage_ - 1; break;
    case TScrollCode::PageDown: line += LinesOnPage_ - 1; break;
    case TScrollCode::ThumbPosition:
    case TScrollCode::ThumbTrack: line = thumbLine; break;
    case TScrollCode::Top:
    case TScrollCode::Bottom:
    // Codes that name no line leave the view as it is.
    case TScrollCode::EndScroll: return;
    }
    MoveTopLine(line);
}

void THexDump::KeepCaretInView()
{
    // The last slot is only partly visible; the caret belongs among the whole lines.
    const int wholeLines = std::max(1, LinesOnPage_ - 1);
    // Example: 20 slots give 19 whole lines; with the top at 100 and the caret at 119 the top
    // moves to 101, making the caret the last whole line.
    if (FirstShownLine_ > CaretLine_)
        ScrollToLine(CaretLine_);
    else if (CaretLine_ >= FirstShownLine_ + wholeLines)
        ScrollToLine(CaretLine_ - wholeLines + 1);
}

void THexDump::MoveCaret(int64_t line)
{
    // The check runs before clamping; a request clamped back onto the current caret still keeps it
    // in view but sends no event.
    if (line == CaretLine_)
        return;
    const int64_t old = CaretLine_;
    CaretLine_ = ClampLine(line);
    KeepCaretInView();
    if (CaretLine_ != old)
        CaretMoved();
}

// ---- the marked match -------------------------------------------------------

void THexDump::MarkBytes(int64_t offset, int64_t length)
{
    // An offset out of range or an empty length clears the mark rather than keeping the old one;
    // the length is cut at the data's end.
    if (!HasData_ || offset < 0 || offset >= DataLength_ || length <= 0) {
        MarkOffset_ = MarkLength_ = 0;
    } else {
        MarkOffset_ = offset;
        MarkLength_ = std::min(length, DataLength_ - offset);
        if (LineBytes_ > 0)
            MoveCaret(offset / LineBytes_);
        // Also needed when the caret already sits on the mark's line, since MoveCaret then returns
        // before scrolling.
        KeepCaretInView();
    }
    // The old and new marks can be anywhere, so the whole viewport is repainted.
    viewport()->update();
    MarkChanged();
}

bool THexDump::MarkedInLine(int64_t lineStart, int n, int& first, int& end) const
{
    if (MarkLength_ <= 0)
        return false;
    const int64_t from = std::max(MarkOffset_, lineStart);
    // Overlap of the mark with the line's bytes; a mark at 20 of length 30 and a line starting at
    // 16 with 16 bytes give first 4 and end 16.
    const int64_t to = std::min(MarkOffset_ + MarkLength_, lineStart + n);
    if (from >= to)
        return false;
    first = int(from - lineStart);
    end = int(to - lineStart);
    return true;
}

namespace {

// The control's text for screen readers, where one listens.
QAccessibleTextInterface* listenedText(QWidget* widget)
{
    // No interface lookup while no assistive tool listens.
    if (!QAccessible::isActive())
        return nullptr;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->textInterface() : nullptr;
}

} // namespace

void THexDump::MarkChanged()
{
    QAccessibleTextInterface* text = listenedText(this);
    if (!text)
        return;
    int start = 0, end = 0;
    // The range comes from the accessible interface, so it matches markRange; 0..0 tells a reader
    // that the mark is gone or out of view.
    if (text->selectionCount() > 0)
        text->selection(0, &start, &end);
    QAccessibleTextSelectionEvent event(this, start, end);
    QAccessible::updateAccessibility(&event);
}

bool THexDump::event(QEvent* event)
{
    // F3 is the window's short cut too: while a match is marked, it is ours.
    if (event->type() == QEvent::ShortcutOverride && MarkLength_ > 0) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the override makes Qt deliver F3 as a key press here instead of firing the
        // window's shortcut; any modifier but Shift lets the shortcut through.
        if (key->key() == Qt::Key_F3 && (key->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// ---- text for screen readers ----------------------------------------------

int THexDump::LineTextColumnOfByte(int k) const
{
    // The offset column takes its digits, a colon and two blanks, each byte two digits and a
    // blank; with 8 digits byte 2 starts at column 17.
    return (ShowAddress_ ? AddressDigits() + 3 : 0) + 3 * k;
}

int64_t THexDump::LastShownLine() const
{
    if (!HasData_ || TotalLines_ == 0)
        return -1;
    // Counts the partly visible last slot, and at least one line even before a layout exists.
    return std::min<int64_t>(FirstShownLine_ + std::max(1, LinesOnPage_) - 1, TotalLines_ - 1);
}

QString THexDump::LineText(int64_t line) const
{
    if (!HasData_ || line < 0 || line >= TotalLines_ || LineBytes_ < 1)
        return {};
    std::vector<char> buffer(static_cast<size_t>(LineBytes_));
    // n can fall short of the request when the file has shrunk.
    const int n = int(ReadBytes(line * LineBytes_, buffer.data(), std::min<int64_t>(LineBytes_, DataLength_ - line * LineBytes_)));
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    QString text;
    if (ShowAddress_) {
        const int digits = AddressDigits();
        // Zero-padded to the painted width, so offsets keep one width on every line.
        text = QString::number(uint64_t(line) * uint64_t(LineBytes_), 16).toUpper().rightJustified(digits, QLatin1Char('0'));
        text += QStringLiteral(":  ");
    }
    for (int k = 0; k < n; ++k) {
        if (k > 0)
            text += QLatin1Char(' ');
        text += QLatin1Char(kHexDigits[bytes[k] >> 4]);
        text += QLatin1Char(kHexDigits[bytes[k] & 15]);
    }
    if (ShowCharacters_) {
        text += QStringLiteral("  ");
        for (int k = 0; k < n; ++k)
            text += AnsiChar(bytes[k]);
    }
    return text;
}

void THexDump::CaretMoved()
{
    QAccessibleTextInterface* text = listenedText(this);
    if (!text)
        return;
    QAccessibleTextCursorEvent event(this, text->cursorPosition());
    QAccessible::updateAccessibility(&event);
}

void THexDump::ShownTextChanged()
{
    if (!QAccessible::isActive())
        return;
    // No offsets are given: readers fetch the whole text again.
    QAccessibleEvent event(this, QAccessible::VisibleDataChanged);
    QAccessible::updateAccessibility(&event);
}

// ---- events ---------------------------------------------------------------

void THexDump::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        FontChanged();
}

void THexDump::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Layout first: UpdateScrollRange depends on the LinesOnPage_ and TotalLines_ it sets.
    RecomputeLayout();
    UpdateScrollRange();
    // A new width moves the mark to another line; it stays in view.
    if (MarkLength_ > 0 && LineBytes_ > 0) {
        MoveCaret(MarkOffset_ / LineBytes_);
        KeepCaretInView();
    }
}

void THexDump::keyPressEvent(QKeyEvent* event)
{
    int64_t line = CaretLine_;
    switch (event->key()) {
    // Keys move the caret by all slots of a page, while the bar's page step moves the view by one
    // line less.
    case Qt::Key_PageUp: line -= LinesOnPage_; break;
    case Qt::Key_PageDown: line += LinesOnPage_; break;
    case Qt::Key_End: line = TotalLines_ - 1; break;
    case Qt::Key_Home: line = 0; break;
    case Qt::Key_Up: line -= 1; break;
    case Qt::Key_Down: line += 1; break;
    case Qt::Key_Left:
    // Consumed here instead of going to the base class, which would act on its scroll bars.
    case Qt::Key_Right: event->accept(); return;
    case Qt::Key_F3:
        if (MarkLength_ > 0 && (event->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier) {
            event->accept();
            // Shift asks for the previous match.
            emit StepMatchRequested(!(event->modifiers() & Qt::ShiftModifier));
            return;
        }
        QAbstractScrollArea::keyPressEvent(event);
        return;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
    // Keys are accepted even without data, so they go no further.
    if (HasData_)
        MoveCaret(line);
}

void THexDump::mousePressEvent(QMouseEvent* event)
{
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    event->accept();
    // Row slot plus the top line; MoveCaret clamps clicks below the last line.
    if (event->button() == Qt::LeftButton && HasData_ && RowHeight_ > 0)
        MoveCaret(int64_t(event->position().y()) / RowHeight_ + FirstShownLine_);
}

void THexDump::wheelEvent(QWheelEvent* event)
{
    if (!HasData_) {
        event->ignore();
        return;
    }
    event->accept();
    // Fine-grained wheels send parts of a 120-unit notch; the rest carries over, so deltas of 40
    // scroll once every third event.
    WheelRest += event->angleDelta().y();
    const int notches = WheelRest / 120;
    WheelRest -= notches * 120;
    // Only the view moves; the caret may leave it.
    if (notches)
        MoveTopLine(FirstShownLine_ - int64_t(notches) * QApplication::wheelScrollLines());
}

// The view follows the bar through BarValueChanged; the base class would repaint everything.
void THexDump::scrollContentsBy(int, int) {}

void THexDump::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const QRect client = viewport()->rect();
    // The background is filled first, so an empty dump still paints blank.
    painter.fillRect(event->rect(), Color_);
    if (!HasData_ || RowHeight_ < 1 || TotalLines_ == 0)
        return;

    // Only the slots that need painting are read and drawn.
    const int firstSlot = std::max(0, event->rect().top() / RowHeight_);
    // Slot LinesOnPage_ - 1 is the partly visible one and is painted too.
    const int lastSlot = std::min(LinesOnPage_ - 1, event->rect().bottom() / RowHeight_);
    const int64_t firstLine = FirstShownLine_ + firstSlot;
    if (lastSlot < firstSlot || firstLine >= TotalLines_)
        return;
    const int64_t lines = std::min<int64_t>(lastSlot - firstSlot + 1, TotalLines_ - firstLine);
    const int64_t begin = firstLine * LineBytes_;
    // Only the dirty lines are read; the data's last line may be short.
    const int64_t wanted = std::min(lines * LineBytes_, DataLength_ - begin);
    PageBuffer.resize(size_t(wanted));
    const int64_t got = ReadBytes(begin, PageBuffer.data(), wanted);
    // A short read from a file means it has shrunk; the size check is queued out of the paint
    // event, and only once until it runs.
    if (got < wanted && FileHandle >= 0 && !SizeCheckPending) {
        SizeCheckPending = true;
        QMetaObject::invokeMethod(this, &THexDump::CheckFileSize, Qt::QueuedConnection);
    }

    const QFontMetrics fm(font());
    const int digits = AddressDigits();
    const int addressWidth = ShowAddress_ ? (digits + 2) * CellWidth_ : 0;
    const int charsLeft = LineBytes_ * 3 * CellWidth_ + addressWidth;
    QTextOption hexOption(Qt::AlignLeft | Qt::AlignTop);
    hexOption.setWrapMode(QTextOption::NoWrap);
    // HexBuffer holds a tab after each pair, so pair k starts 3k cells from the left whatever the
    // glyph widths.
    hexOption.setTabStopDistance(3 * CellWidth_);
    const auto* bytes = reinterpret_cast<const unsigned char*>(PageBuffer.data());

    for (int slot = firstSlot; slot <= lastSlot; ++slot) {
        const int64_t line = FirstShownLine_ + slot;
        const int64_t at = (line - firstLine) * LineBytes_;
        // Lines past a short read stay blank.
        if (at >= got)
            break;
        const int n = int(std::min<int64_t>(LineBytes_, got - at));
        const int top = slot * RowHeight_;
        int left = 1;

        if (ShowAddress_) {
            uint64_t offset = uint64_t(line) * uint64_t(LineBytes_);
            OffsetBuffer.resize(digits + 1);
            OffsetBuffer[digits] = QLatin1Char(':');
            // One nibble per position, filled from the right.
            for (int i = digits - 1; i >= 0; --i, offset >>= 4)
                OffsetBuffer[i] = QLatin1Char(kHexDigits[offset & 15]);
            painter.setPen(PaneColors[0]);
            painter.drawText(QRect(left, top + 1, addressWidth, RowHeight_ - 1), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, OffsetBuffer);
            left += addressWidth;
        }

        int markFirst = 0, markEnd = 0;
        if (MarkedInLine(line * LineBytes_, n, markFirst, markEnd)) {
            // Three cells per byte less the trailing blank; bytes 4 to 16 fill from cell 12 over
            // 35 cells.
            painter.fillRect(QRect(left + 3 * markFirst * CellWidth_, top, (3 * (markEnd - markFirst) - 1) * CellWidth_, RowHeight_),
                             MarkColor());
            if (ShowCharacters_)
                painter.fillRect(QRect(charsLeft + markFirst * CellWidth_, top, (markEnd - markFirst) * CellWidth_, RowHeight_),
                                 MarkColor());
        }
        // Tab stops of three cells keep every pair in its place whatever the glyph widths.
        for (int k = 0; k < n; ++k) {
            HexBuffer[3 * k] = QLatin1Char(kHexDigits[bytes[at + k] >> 4]);
            HexBuffer[3 * k + 1] = QLatin1Char(kHexDigits[bytes[at + k] & 15]);
        }
        painter.setPen(PaneColors[1]);
        // Only the digit positions were overwritten; the tabs stay from setup, and the last one is
        // cut off.
        painter.drawText(QRectF(left, top + 1, client.width() - left, RowHeight_ - 1), HexBuffer.left(3 * n - 1), hexOption);

        if (ShowCharacters_) {
            // One cell per byte, so the column stays aligned and no byte takes no room.
            painter.setPen(PaneColors[2]);
            // Baseline from the ascent, below the same one-pixel top margin as the other columns.
            const int baseline = top + 1 + fm.ascent();
            for (int k = 0; k < n; ++k) {
                CharsBuffer[k] = AnsiChar(bytes[at + k]);
                painter.drawText(QPointF(charsLeft + k * CellWidth_, baseline), QString(CharsBuffer[k]));
            }
        }
    }
}

} // namespace vorlix
