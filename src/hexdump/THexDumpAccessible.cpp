/*
 * Presents a THexDump to Qt's accessibility layer as a read-only multi-line text made of the lines
 * painted now, joined by newlines. The helpers shownText, startOf and lineAt all rebuild line
 * texts through THexDump::LineText, so a text position holds only until the view scrolls or the
 * layout changes. The caret line stands for the cursor, and setting the cursor or scrolling to a
 * substring moves the caret through MoveCaret. The marked match, clipped to the visible lines, is
 * reported as one selection over its hex pairs.
 */
#include "hexdump/THexDumpAccessible.h"

#include <QFile>

#include <algorithm>

#include "hexdump/THexDump.h"

namespace vorlix {

namespace {

// Qt passes the class name from the meta-object, which carries the namespace; the widget check
// guards the static_cast, and returning null leaves the object to other factories.
QAccessibleInterface* HexDumpFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("vorlix::THexDump") && object && object->isWidgetType())
        return new THexDumpAccessible(static_cast<THexDump*>(object));
    return nullptr;
}

} // namespace

void InstallHexDumpAccessibility()
{
    // A function-local static is initialised once, even across threads, so repeated calls never
    // install the factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(HexDumpFactory);
        return true;
    }();
    (void)installed;
}

THexDumpAccessible::THexDumpAccessible(THexDump* dump)
    : QAccessibleWidget(dump, QAccessible::EditableText)
{
}

THexDump* THexDumpAccessible::dump() const
{
    return static_cast<THexDump*>(widget());
}

void* THexDumpAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Hands out the text interface this class also implements; without it a screen reader would
    // see only name and value.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString THexDumpAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name: {
        const QString name = widget()->accessibleName();
        // A name set on the widget wins over the default.
        return name.isEmpty() ? QStringLiteral("Hex-Dump") : name;
    }
    case QAccessible::Description:
        // The file name is decoded with Qt's local file name encoding; streams and attached bytes
        // have no name and get an empty description.
        if (!dump()->FileName().empty())
            return QStringLiteral("Datei ") + QFile::decodeName(QByteArray::fromStdString(dump()->FileName()));
        return dump()->HasData() ? QString() : QStringLiteral("Keine Datei");
    case QAccessible::Value:
        // The caret line's text, even when the wheel has scrolled it out of view.
        return dump()->LineText(dump()->CaretLine());
    default:
        return QAccessibleWidget::text(t);
    }
}

QAccessible::State THexDumpAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.multiLine = true;
    return s;
}

QString THexDumpAccessible::shownText() const
{
    QString text;
    const int64_t last = dump()->LastShownLine();
    for (int64_t line = dump()->FirstShownLine(); line <= last; ++line) {
        // No newline after the last line, so positions agree with startOf and lineAt, which count
        // each line as its length plus one.
        if (line > dump()->FirstShownLine())
            text += QLatin1Char('\n');
        text += dump()->LineText(line);
    }
    return text;
}

int THexDumpAccessible::startOf(int64_t line) const
{
    int position = 0;
    // Example: with lines of 70 characters, the line two below the first shown starts at 142;
    // lines above the first shown give 0.
    for (int64_t l = dump()->FirstShownLine(); l < line && l <= dump()->LastShownLine(); ++l)
        position += int(dump()->LineText(l).size()) + 1;
    return position;
}

int64_t THexDumpAccessible::lineAt(int position) const
{
    const int64_t last = dump()->LastShownLine();
    int start = 0;
    for (int64_t line = dump()->FirstShownLine(); line <= last; ++line) {
        // A position on a newline belongs to the line before it; positions past the end fall to
        // the last shown line, or to 0 when nothing is shown.
        start += int(dump()->LineText(line).size()) + 1;
        if (position < start)
            return line;
    }
    return std::max<int64_t>(last, 0);
}

bool THexDumpAccessible::markRange(int& start, int& end) const
{
    const THexDump* d = dump();
    const int64_t last = d->LastShownLine();
    if (d->MarkLength() <= 0 || last < 0 || d->LineBytes() < 1)
        return false;
    const int64_t bytes = d->LineBytes();
    // The mark's first and last lines, clipped to the visible ones; an empty overlap means the
    // mark is scrolled away.
    const int64_t firstLine = std::max(d->MarkOffset() / bytes, d->FirstShownLine());
    const int64_t lastLine = std::min((d->MarkOffset() + d->MarkLength() - 1) / bytes, last);
    if (firstLine > lastLine)
        return false;
    const int64_t from = std::max(d->MarkOffset(), firstLine * bytes);
    const int64_t to = std::min(d->MarkOffset() + d->MarkLength(), (lastLine + 1) * bytes); // past the last byte in view
    start = startOf(firstLine) + d->LineTextColumnOfByte(int(from - firstLine * bytes));
    end = startOf(lastLine) + d->LineTextColumnOfByte(int(to - 1 - lastLine * bytes)) + 2;
    return true;
}

int THexDumpAccessible::selectionCount() const
{
    int start = 0, end = 0;
    return markRange(start, end) ? 1 : 0;
}

void THexDumpAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
    int start = 0, end = 0;
    // Only index 0 exists; any other index, or a mark out of view, reports 0..0.
    if (selectionIndex == 0 && markRange(start, end)) {
        *startOffset = start;
        *endOffset = end;
    }
}

int THexDumpAccessible::cursorPosition() const
{
    // The caret can be scrolled out of view by the wheel; the text starts then.
    const int64_t caret = dump()->CaretLine();
    if (caret < dump()->FirstShownLine() || caret > dump()->LastShownLine())
        return 0;
    return startOf(caret);
}

void THexDumpAccessible::setCursorPosition(int position)
{
    // Without data there is no line for the caret.
    if (dump()->HasData())
        dump()->MoveCaret(lineAt(position));
}

QString THexDumpAccessible::text(int startOffset, int endOffset) const
{
    const QString all = shownText();
    startOffset = std::clamp(startOffset, 0, int(all.size()));
    // A negative end asks for the rest of the text; otherwise the end is clamped between start and
    // length, so the length taken is never negative.
    endOffset = endOffset < 0 ? int(all.size()) : std::clamp(endOffset, startOffset, int(all.size()));
    return all.mid(startOffset, endOffset - startOffset);
}

int THexDumpAccessible::characterCount() const
{
    // Each call rebuilds the whole visible text and reads its bytes again.
    return int(shownText().size());
}

QRect THexDumpAccessible::characterRect(int offset) const
{
    // Cells are not of one width in every column; the line's row is what is sure.
    const int64_t line = lineAt(offset);
    // Offsets past the text land on the last shown line through lineAt, so the rectangle is that
    // row.
    const int slot = int(line - dump()->FirstShownLine());
    const QRect row(0, slot * dump()->RowHeight(), dump()->viewport()->width(), dump()->RowHeight());
    return QRect(dump()->viewport()->mapToGlobal(row.topLeft()), row.size());
}

int THexDumpAccessible::offsetAtPoint(const QPoint& point) const
{
    const QPoint local = dump()->viewport()->mapFromGlobal(point);
    if (!dump()->viewport()->rect().contains(local) || dump()->RowHeight() < 1 || dump()->LastShownLine() < 0)
        return -1;
    // Integer division picks the row slot; the partly visible last row counts because
    // LastShownLine includes it.
    const int64_t line = dump()->FirstShownLine() + local.y() / dump()->RowHeight();
    return line > dump()->LastShownLine() ? -1 : startOf(line);
}

void THexDumpAccessible::scrollToSubstring(int startIndex, int)
{
    // Only the start matters: MoveCaret keeps one line in view.
    if (dump()->HasData())
        dump()->MoveCaret(lineAt(startIndex));
}

QString THexDumpAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = offset;
    *endOffset = offset;
    // No formatting attributes: an empty range at the offset.
    return {};
}

} // namespace vorlix
