#pragma once
#include <QAbstractScrollArea>
#include <QByteArray>
#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QIODevice;

namespace vorlix {

// Shows a block of bytes as lines of offset, hex pairs and characters, with a
// vertical scroll bar of its own.
//
// How the main window uses it:
//   auto* dump = CreateHexDump(panel);   // fills the panel
//   dump->setFont(windowFont);
//   dump->SetAddressColor(...); dump->SetAnsiCharColor(...);
//   dump->DumpFile(path);                // shows the file, or stays empty
//   dump->DataLength() > 0               // whether something is shown
//   dump->ClearDump();                   // empty again
//
// Files are read on demand, only the lines in view, so a file of any size opens
// at once with little memory. The file stays open while it is shown; a file that
// shrinks meanwhile shrinks the dump, one that can no longer be read empties it.
// Only regular files are opened. No call here shows a message.
//
// Screen readers see the visible lines as text, the caret line as the cursor and
// the file's name (THexDumpAccessible).
class THexDump : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(int Border READ Border WRITE SetBorder)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(bool ShowAddress READ ShowAddress WRITE SetShowAddress)
    Q_PROPERTY(bool ShowCharacters READ ShowCharacters WRITE SetShowCharacters)
    Q_PROPERTY(QColor AddressColor READ AddressColor WRITE SetAddressColor)
    Q_PROPERTY(QColor HexDataColor READ HexDataColor WRITE SetHexDataColor)
    Q_PROPERTY(QColor AnsiCharColor READ AnsiCharColor WRITE SetAnsiCharColor)

public:
    enum TBorderStyle { bsNone = 0, bsSingle = 1 };

    // What the scroll bar asks for. Top, Bottom and EndScroll leave the view as it is.
    enum class TScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbPosition, ThumbTrack, Top, Bottom, EndScroll };

    explicit THexDump(QWidget* owner = nullptr);
    ~THexDump() override;

    // Shows the file; a missing, unreadable, empty or non-regular file leaves the
    // control empty. Starts at offset 0 with the caret on line 0.
    void DumpFile(const std::string& name);
    // Copies the whole stream, from its beginning, and shows the copy; null only clears.
    void DumpStream(QIODevice* stream);
    // Back to empty; closes the file or frees the copy.
    void ClearDump();

    // Shows caller-owned memory, which must outlive the dump (or the next ClearDump).
    // The length comes separately through SetDataLength.
    void AttachBytes(const char* data);
    void SetDataLength(int64_t length);

    // Marks length bytes from offset (a match of a search): highlighted, the caret
    // on its first line and kept in view; a length of 0 takes the mark away.
    // Loading or clearing the dump takes it away too.
    void MarkBytes(int64_t offset, int64_t length);
    int64_t MarkOffset() const { return MarkOffset_; }
    int64_t MarkLength() const { return MarkLength_; }
    static QColor MarkColor() { return QColor(0xFF, 0xE0, 0x70); }

    // Line shown at the top, clamped to the data.
    void ScrollToLine(int64_t line);
    // Current line, clamped to the data, and kept among the fully visible lines.
    void MoveCaret(int64_t line);
    // The scroll bar's request; thumbLine is the line under the thumb.
    void VScroll(TScrollCode code, int64_t thumbLine = 0);

    int Border() const { return Border_; }
    void SetBorder(int value);
    QColor Color() const { return Color_; }
    void SetColor(const QColor& value);
    bool ShowAddress() const { return ShowAddress_; }
    void SetShowAddress(bool value);
    bool ShowCharacters() const { return ShowCharacters_; }
    void SetShowCharacters(bool value);
    // 0 offset column, 1 hex column, 2 character column.
    QColor PaneColor(int index) const;
    void SetPaneColor(int index, const QColor& value);
    QColor AddressColor() const { return PaneColor(0); }
    void SetAddressColor(const QColor& value) { SetPaneColor(0, value); }
    QColor HexDataColor() const { return PaneColor(1); }
    void SetHexDataColor(const QColor& value) { SetPaneColor(1, value); }
    QColor AnsiCharColor() const { return PaneColor(2); }
    void SetAnsiCharColor(const QColor& value) { SetPaneColor(2, value); }

    bool HasData() const { return HasData_; }
    int64_t DataLength() const { return DataLength_; }
    int64_t FirstShownLine() const { return FirstShownLine_; }
    int64_t CaretLine() const { return CaretLine_; }
    int LinesOnPage() const { return LinesOnPage_; }
    int64_t TotalLines() const { return TotalLines_; }
    int LineBytes() const { return LineBytes_; }
    int RowHeight() const { return RowHeight_; }
    int CellWidth() const { return CellWidth_; }
    // Hex digits of every offset: 8, more only when the data passes 4 GiB.
    int AddressDigits() const;
    // The scroll bar's value for a line and back; scaled when the lines outnumber an int.
    int BarValueOfLine(int64_t line) const;
    int64_t LineOfBarValue(int value) const;

    // The shown file as given to DumpFile; empty for streams, bytes and no data.
    const std::string& FileName() const { return FileName_; }
    // Line as text: offset, hex pairs and characters, the columns apart by two blanks.
    QString LineText(int64_t line) const;
    // The lines painted now, the partly visible last one included; -1 when none.
    int64_t LastShownLine() const;
    // Where byte k of a line has its hex pair in LineText.
    int LineTextColumnOfByte(int k) const;

signals:
    // F3 (forward) or Shift+F3 while a match is marked: the one after or before it is wanted.
    void StepMatchRequested(bool forward);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool event(QEvent* event) override;

private:
    void FontChanged();
    void RecomputeLayout();
    void UpdateScrollRange();
    void MoveTopLine(int64_t line);
    void KeepCaretInView();
    int64_t ClampLine(int64_t line) const;
    // Copies up to count bytes from offset; returns how many were there.
    int64_t ReadBytes(int64_t offset, char* target, int64_t count) const;
    // Tells screen readers that the caret or the visible text changed.
    void CaretMoved();
    void MarkChanged();
    // The marked bytes of the line that starts at lineStart and holds n bytes, as [first, end).
    bool MarkedInLine(int64_t lineStart, int n, int& first, int& end) const;
    void ShownTextChanged();
    void CheckFileSize();
    void BarActionTriggered(int action);
    void BarValueChanged(int value);

    bool HasData_ = false;
    const char* DataStart = nullptr;
    int64_t DataLength_ = 0;
    int64_t FirstShownLine_ = 0;
    int64_t CaretLine_ = 0;
    int64_t MarkOffset_ = 0;
    int64_t MarkLength_ = 0;
    int LinesOnPage_ = 0;
    int64_t TotalLines_ = 0;
    int LineBytes_ = 0;
    int RowHeight_ = 0;
    int CellWidth_ = 0;
    std::array<QColor, 3> PaneColors{Qt::black, Qt::black, Qt::black};
    bool ShowCharacters_ = true;
    bool ShowAddress_ = true;
    int Border_ = bsNone;
    QColor Color_{Qt::white};

    QString HexBuffer;    // per byte: two digits and a TAB, so pairs sit on tab stops
    QString OffsetBuffer;
    QString CharsBuffer;
    std::vector<char> PageBuffer; // the bytes of the lines in view

    std::string FileName_;
    QByteArray FileCopy; // owned copy of a stream
    int FileHandle = -1; // the shown file, read on demand
    bool SizeCheckPending = false;
    bool SettingBar = false;
    int WheelRest = 0;
};

// Creates the control inside the panel, filling it; the panel owns it.
THexDump* CreateHexDump(QWidget* panel);

} // namespace vorlix
