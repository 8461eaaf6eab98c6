#pragma once
#include <QAccessibleWidget>

namespace vorlix {

class THexDump;

// What a screen reader gets of the hex dump: the visible lines as one text, one
// line per row; the cursor at the start of the caret line (moving it moves the
// caret); the caret line with its offset as the value; the file as description;
// a marked match as the selection (its hex pairs).
class THexDumpAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit THexDumpAccessible(THexDump* dump);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    // The marked match, where it is in view, is the one selection.
    int selectionCount() const override;
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    THexDump* dump() const;
    QString shownText() const;
    // The line shown at a text position, and where a line's text starts.
    int64_t lineAt(int position) const;
    int startOf(int64_t line) const;
    // The marked bytes in view as a range of the shown text.
    bool markRange(int& start, int& end) const;
};

// Lets Qt's accessibility find THexDumpAccessible for every THexDump; once is enough.
void InstallHexDumpAccessibility();

} // namespace vorlix
