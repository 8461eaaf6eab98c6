/*
 * Shows the bytes of a file or a stream as a scrolling hex dump, read either through an open file
 * descriptor or from an in-memory copy. DumpFile and DumpStream both start with ClearDump, then
 * attach a source and call SetDataLength, which recomputes bytes per line, line counts and the
 * scroll range. At most one source is live at a time: AttachBytes with data closes any descriptor.
 * ReadBytes serves both sources, and CheckFileSize shrinks or clears the dump when the open file
 * gets smaller or empty.
 */
#include "hexdump/THexDump.h"

#include "hexdump/THexDumpAccessible.h"
#include "platform/FileKind.h"

#include <QIODevice>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

namespace vorlix {

namespace {

// Counts hex digits without leading zeros: 0 gives 1, 0xFFFF gives 4, 0x10000 gives 5.
int HexDigitCount(uint64_t value)
{
    int digits = 1;
    while (value >>= 4)
        ++digits;
    return digits;
}

} // namespace

// The buffers hold room for 16 bytes a line, the most RecomputeLayout allows: three hex cells a
// byte (48), one character a byte, and 16 offset digits, as many as a 64-bit offset can need.
THexDump::THexDump(QWidget* owner)
    : QAbstractScrollArea(owner)
    , HexBuffer(48, QLatin1Char('\t'))
    , OffsetBuffer(16, QLatin1Char('0'))
    , CharsBuffer(16, QLatin1Char('_'))
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab reaches it as well as a click: without the keyboard its keys are lost to
    // everyone who cannot use a mouse. Disabled, while empty, it is passed over.
    setFocusPolicy(Qt::StrongFocus);
    InstallHexDumpAccessibility();
    viewport()->setAutoFillBackground(false);
    // With WA_OpaquePaintEvent and no auto fill, Qt does not clear the viewport before a paint, so
    // whatever a paint leaves out keeps its old pixels.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    resize(300, 200);

    // actionTriggered comes only from user moves of the bar; valueChanged also from changes made
    // in code.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &THexDump::BarActionTriggered);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, this, &THexDump::BarValueChanged);
    // This sets RowHeight_ and CellWidth_; until then RecomputeLayout returns without doing
    // anything.
    FontChanged();
}

THexDump::~THexDump()
{
    // The dump owns the descriptor; -1 means none is open.
    if (FileHandle >= 0)
        ::close(FileHandle);
}

// ---- loading -------------------------------------------------------------

void THexDump::DumpFile(const std::string& name)
{
    // Clearing first closes any earlier descriptor and drops any stream copy before the new file
    // is opened.
    ClearDump();
    int64_t size = 0;
    const int fd = OpenRegularFile(name, size);
    // On failure the dump stays empty, as ClearDump left it.
    if (fd < 0)
        return;
    FileHandle = fd;
    FileName_ = name;
    // Set by hand because a file source attaches no DataStart, and ClearDump's
    // AttachBytes(nullptr) left it false.
    HasData_ = true;
    SetDataLength(size);
}

void THexDump::DumpStream(QIODevice* stream)
{
    ClearDump();
    if (!stream)
        return;
    try {
        // Seeking to the start makes the copy hold the whole content however far the stream had
        // been read; a sequential stream gives only what is left.
        if (!stream->isSequential())
            stream->seek(0);
        // A stream too large to copy throws bad_alloc and ends as an empty copy, which leaves the
        // dump empty.
        FileCopy = stream->readAll();
    } catch (const std::bad_alloc&) {
        FileCopy = QByteArray();
    }
    if (FileCopy.isEmpty())
        return;
    // FileCopy owns the bytes DataStart points into, so it must stay unchanged while they are
    // attached.
    AttachBytes(FileCopy.constData());
    SetDataLength(FileCopy.size());
}

void THexDump::ClearDump()
{
    FirstShownLine_ = 0;
    CaretLine_ = 0;
    MarkOffset_ = MarkLength_ = 0;
    // The length drops to zero before the bytes are detached, so the layout never counts bytes
    // that are gone.
    SetDataLength(0);
    AttachBytes(nullptr);
    if (FileHandle >= 0) {
        ::close(FileHandle);
        FileHandle = -1;
    }
    FileCopy = QByteArray();
    FileName_.clear();
    WheelRest = 0;
    ShownTextChanged();
}

void THexDump::AttachBytes(const char* data)
{
    // Attaching memory closes any open file so ReadBytes never sees two sources; detaching with
    // nullptr leaves a descriptor open.
    if (data && FileHandle >= 0) {
        ::close(FileHandle);
        FileHandle = -1;
    }
    DataStart = data;
    HasData_ = data != nullptr;
    viewport()->update();
}

void THexDump::SetDataLength(int64_t length)
{
    // A negative length counts as zero.
    DataLength_ = std::max<int64_t>(0, length);
    RecomputeLayout();
    viewport()->update();
    UpdateScrollRange();
    ShownTextChanged();
}

int64_t THexDump::ReadBytes(int64_t offset, char* target, int64_t count) const
{
    if (count <= 0 || offset < 0)
        return 0;
    // From a file the read loops until count bytes are in or a read returns 0 (end) or less
    // (error); the result is the number read, which may be short.
    if (FileHandle >= 0) {
        int64_t done = 0;
        while (done < count) {
            const ssize_t got = ReadAt(FileHandle, target + done, size_t(count - done), offset + done);
            if (got <= 0)
                break;
            done += got;
        }
        return done;
    }
    // From memory the copy is clamped at the end: offset 90, count 16 and length 100 copy 10
    // bytes.
    if (!DataStart || offset >= DataLength_)
        return 0;
    const int64_t n = std::min(count, DataLength_ - offset);
    std::copy_n(DataStart + offset, n, target);
    return n;
}

// A short read means the file shrank (or went bad) under us; the check runs
// outside the paint so the layout and the scroll bar can change safely.
void THexDump::CheckFileSize()
{
    SizeCheckPending = false;
    if (FileHandle < 0)
        return;
    struct stat st;
    // A failed fstat or a file now empty clears the whole dump, which also closes the descriptor.
    if (::fstat(FileHandle, &st) != 0 || st.st_size <= 0) {
        ClearDump();
        return;
    }
    // Only shrinking is followed; a file that grew keeps the length it had.
    if (st.st_size < DataLength_)
        SetDataLength(st.st_size);
}

// ---- properties ----------------------------------------------------------

void THexDump::SetBorder(int value)
{
    if (value == Border_)
        return;
    Border_ = value;
    // Only bsSingle draws a frame; any other value removes it.
    setFrameShape(Border_ == bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
    setFrameShadow(QFrame::Sunken);
}

void THexDump::SetColor(const QColor& value)
{
    Color_ = value;
    viewport()->update();
}

void THexDump::SetShowAddress(bool value)
{
    if (value == ShowAddress_)
        return;
    ShowAddress_ = value;
    viewport()->update();
}

void THexDump::SetShowCharacters(bool value)
{
    if (value == ShowCharacters_)
        return;
    ShowCharacters_ = value;
    viewport()->update();
}

QColor THexDump::PaneColor(int index) const
{
    // An index out of range gives an invalid QColor; the setter ignores such an index, and an
    // unchanged colour causes no repaint.
    return index >= 0 && index < int(PaneColors.size()) ? PaneColors[size_t(index)] : QColor();
}

void THexDump::SetPaneColor(int index, const QColor& value)
{
    if (index < 0 || index >= int(PaneColors.size()) || PaneColors[size_t(index)] == value)
        return;
    PaneColors[size_t(index)] = value;
    viewport()->update();
}

// ---- layout ---------------------------------------------------------------

int THexDump::AddressDigits() const
{
    // Offsets show with at least 8 digits, more only for the last offset: a 5 GiB file ends at
    // 0x13FFFFFFF and needs 9.
    return DataLength_ > 0 ? std::max(8, HexDigitCount(uint64_t(DataLength_ - 1))) : 8;
}

void THexDump::FontChanged()
{
    const QFontMetrics fm(font());
    // Rows get two pixels and cells one pixel beyond the font's height and the advance of "D".
    RowHeight_ = fm.height() + 2;
    CellWidth_ = fm.horizontalAdvance(QLatin1Char('D')) + 1;
    RecomputeLayout();
    UpdateScrollRange();
    viewport()->update();
}

void THexDump::RecomputeLayout()
{
    // Without font metrics the layout stays as it is.
    if (RowHeight_ < 1 || CellWidth_ < 1)
        return;
    const int oldLineBytes = LineBytes_;
    // The extra line counts the partly visible row at the bottom: 205 pixels at 20 a row give 11.
    LinesOnPage_ = viewport()->height() / RowHeight_ + 1;
    int cells = viewport()->width() / CellWidth_;
    if (ShowAddress_)
        cells -= AddressDigits() + 2; // digits, colon and one blank cell
    // Each byte takes three hex cells, plus one when the character column shows: 500 pixels at 10
    // a cell give 50 cells, minus 10 for an 8-digit address, and 40 / 4 = 10 bytes a line.
    LineBytes_ = std::clamp(ShowCharacters_ ? cells / 4 : cells / 3, 1, 16);
    // Lines round up: 100 bytes at 16 a line make 7, the last holding 4.
    TotalLines_ = DataLength_ / LineBytes_ + (DataLength_ % LineBytes_ ? 1 : 0);
    if (oldLineBytes > 0 && oldLineBytes != LineBytes_) {
        // Keep the same bytes at the top and under the caret when the width changes.
        FirstShownLine_ = FirstShownLine_ * oldLineBytes / LineBytes_;
        CaretLine_ = CaretLine_ * oldLineBytes / LineBytes_;
    }
    FirstShownLine_ = ClampLine(FirstShownLine_);
    CaretLine_ = ClampLine(CaretLine_);
}

// ---- creation ---------------------------------------------------------------

THexDump* CreateHexDump(QWidget* panel)
{
    auto* dump = new THexDump(panel);
    // The desktop's UI font comes with the panel; the columns stay aligned with any font.
    dump->SetShowCharacters(true);
    // Without a panel the dump has no parent, and the caller must delete it.
    if (panel) {
        QLayout* layout = panel->layout();
        // A panel without a layout gets a vertical one without margins or spacing, so the dump
        // fills it.
        if (!layout) {
            layout = new QVBoxLayout(panel);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
        layout->addWidget(dump);
    }
    return dump;
}

} // namespace vorlix
