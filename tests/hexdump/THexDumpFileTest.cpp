// Loading: files that change, vanish or cannot be shown, huge files, streams and memory.
#include "HexDumpFixture.h"

#include <QBuffer>
#include <QScrollBar>

#include <functional>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vorlix::test {
namespace {

using FileTest = HexDumpFixture;

// True when no visible top-level window besides the dump exists, which shows that no message box
// came up.
bool NoOtherWindow(const QWidget* dump)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != dump && w->isVisible())
            return false;
    return true;
}

TEST_F(FileTest, ANewFileStartsAtOffsetZeroWithTheCaretOnLineZero)
{
    dump->DumpFile(File("first.bin", std::string(1600, 'a')));
    QTest::keyClick(dump.get(), Qt::Key_End);
    ASSERT_GT(dump->FirstShownLine(), 0);

    // 800 bytes at 16 a line give the 50 lines checked below.
    dump->DumpFile(File("second.bin", std::string(800, 'b')));
    EXPECT_EQ(dump->CaretLine(), 0);
    EXPECT_EQ(dump->FirstShownLine(), 0);
    EXPECT_EQ(dump->verticalScrollBar()->value(), 0);
    EXPECT_EQ(dump->TotalLines(), 50);
    const auto rows = Rows();
    EXPECT_EQ(rows.at(0).offset, "00000000:");
    EXPECT_EQ(rows.at(0).CharText(), QString(16, QLatin1Char('b')));
}

// One unshowable source: its name for the test and a factory that makes it in the fixture's temp
// dir.
struct Unshowable {
    const char* what;
    std::function<std::string(const TempDir&)> make;
};

// Lets gtest print the case name instead of the raw bytes of the struct.
void PrintTo(const Unshowable& u, std::ostream* os) { *os << u.what; }

class UnshowableTest : public HexDumpFixture, public ::testing::WithParamInterface<Unshowable> {};

TEST_P(UnshowableTest, LeavesTheControlEmptyWithoutAMessage)
{
    // Loading good data first shows that the unshowable source clears it, not merely that an empty
    // control stays empty.
    dump->DumpFile(File("good.bin", "something"));
    ASSERT_TRUE(dump->HasData());

    dump->DumpFile(GetParam().make(dir));
    EXPECT_FALSE(dump->HasData());
    EXPECT_EQ(dump->DataLength(), 0);
    EXPECT_EQ(dump->TotalLines(), 0);
    EXPECT_TRUE(Rows().empty());
    QApplication::processEvents();
    // One event pass gives a queued message box the chance to appear before the check.
    EXPECT_TRUE(NoOtherWindow(dump.get()));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, UnshowableTest,
    ::testing::Values(
        Unshowable{"missing", [](const TempDir& d) { return d / "nothing-here.bin"; }},
        Unshowable{"empty", [](const TempDir& d) { return d.write("empty.bin"); }},
        Unshowable{"folder", [](const TempDir& d) { return d.mkdir("folder"); }},
        Unshowable{"fifo", // opening it for reading would block for ever
                   [](const TempDir& d) {
                       const std::string p = d / "fifo";
                       // A fifo with no writer on the other side.
                       EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
                       return p;
                   }},
        Unshowable{"socket",
                   [](const TempDir& d) {
                       const std::string p = d / "sock";
                       // Binding creates the socket file; it stays after the descriptor is closed.
                       // addr is zeroed and at most sizeof sun_path - 1 bytes are copied, so the
                       // path keeps its terminator.
                       const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                       sockaddr_un addr{};
                       addr.sun_family = AF_UNIX;
                       p.copy(addr.sun_path, sizeof addr.sun_path - 1);
                       EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
                       ::close(fd);
                       return p;
                   }},
        Unshowable{"device", [](const TempDir&) { return std::string("/dev/zero"); }}),
    [](const ::testing::TestParamInfo<Unshowable>& info) { return std::string(info.param.what); });

TEST_F(FileTest, AFileTruncatedWhileShownShrinksTheDumpThenEmptiesIt)
{
    const std::string path = File("shrinking.bin", Bytes(65536));
    dump->DumpFile(path);
    QTest::keyClick(dump.get(), Qt::Key_End);
    ASSERT_EQ(dump->CaretLine(), 4095);

    // 100 bytes leave 7 lines, the last with bytes 96 to 99, shown as 60 to 63; before events are
    // handled, the lines in view lie past the end and nothing is painted.
    ASSERT_EQ(::truncate(path.c_str(), 100), 0);
    EXPECT_TRUE(Rows().empty()); // the lines in view are gone; nothing stale is shown
    QApplication::processEvents();
    EXPECT_EQ(dump->DataLength(), 100);
    EXPECT_EQ(dump->TotalLines(), 7);
    EXPECT_EQ(dump->CaretLine(), 6);
    EXPECT_EQ(dump->FirstShownLine(), 6);
    EXPECT_EQ(dump->verticalScrollBar()->maximum(), 6);
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at(0).offset, "00000060:");
    EXPECT_EQ(rows.at(0).HexText(), "60 61 62 63");

    QTest::keyClick(dump.get(), Qt::Key_Home);
    ASSERT_EQ(::truncate(path.c_str(), 20), 0);
    rows = Rows(); // shows what can still be read
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.at(1).HexText(), "10 11 12 13");
    QApplication::processEvents();
    EXPECT_EQ(dump->TotalLines(), 2);

    // A length of zero is treated like an empty file: the control empties.
    ASSERT_EQ(::truncate(path.c_str(), 0), 0);
    EXPECT_TRUE(Rows().empty());
    QApplication::processEvents();
    EXPECT_FALSE(dump->HasData());
    EXPECT_EQ(dump->DataLength(), 0);
    EXPECT_TRUE(NoOtherWindow(dump.get()));
}

TEST_F(FileTest, ARemovedFileStaysVisible)
{
    const std::string path = File("gone.bin", "still here");
    dump->DumpFile(path);
    // After unlink the dump still paints the text.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    QApplication::processEvents();
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at(0).CharText(), "still here");
    dump->ClearDump();
}

// Sparse files with text at their end: nothing of them is read but the lines in view.
std::string SparseFile(const TempDir& dir, const std::string& name, int64_t size, const std::string& tail)
{
    // A file of size bytes whose last tail.size() bytes are tail.
    return WriteSparseFile(dir / name, size, size - int64_t(tail.size()), tail);
}

TEST_F(FileTest, OffsetsGrowPastEightDigitsOnlyAbove4GiB)
{
    // 2^32 bytes: the last line starts at FFFFFFF0, still eight digits.
    constexpr int64_t k4GiB = int64_t(1) << 32;
    dump->DumpFile(SparseFile(dir, "four.bin", k4GiB, "0123456789abcdef"));
    ASSERT_EQ(dump->DataLength(), k4GiB);
    EXPECT_EQ(dump->AddressDigits(), 8);
    EXPECT_EQ(dump->TotalLines(), k4GiB / 16);
    EXPECT_EQ(Rows().at(0).offset, "00000000:");
    QTest::keyClick(dump.get(), Qt::Key_End);
    auto rows = Rows();
    const PaintedRow& last = rows.at(dump->LinesOnPage() - 2);
    EXPECT_EQ(last.offset, "FFFFFFF0:");
    EXPECT_EQ(last.CharText(), "0123456789abcdef");
    EXPECT_EQ(dump->verticalScrollBar()->value(), dump->verticalScrollBar()->maximum() - 9);

    // One byte more needs a ninth digit; the offset column grows by a cell, so 74 cells hold 15
    // bytes a line.
    dump->DumpFile(SparseFile(dir, "more.bin", k4GiB + 1, "!"));
    EXPECT_EQ(dump->AddressDigits(), 9);
    EXPECT_EQ(dump->LineBytes(), 15); // the offset column took one more cell
    EXPECT_EQ(Rows().at(0).offset, "000000000:");
    QTest::keyClick(dump.get(), Qt::Key_End);
    rows = Rows();
    const PaintedRow& end = rows.at(dump->LinesOnPage() - 2);
    // With 15 bytes a line the last line starts at floor(2^32 / 15) * 15 = 4294967295, shown as
    // 0FFFFFFFF; it holds that byte and the exclamation mark at 2^32.
    EXPECT_EQ(end.offset, QStringLiteral("%1:").arg((k4GiB / 15) * 15, 9, 16, QLatin1Char('0')).toUpper());
    EXPECT_TRUE(end.CharText().endsWith(QLatin1Char('!')));
}

// One byte a line: more lines than the scroll bar's int can count.
TEST_F(FileTest, TheScrollBarReachesEveryLineOfAHugeFile)
{
    // 5 GiB plus 3 bytes at one byte a line is more lines than an int can hold.
    const int64_t size = (int64_t(5) << 30) + 3;
    dump->DumpFile(SparseFile(dir, "huge.bin", size, "XYZ"));
    // Sixteen cells leave room for one byte a line next to the nine-digit offset.
    SetClientCells(16, 10);
    ASSERT_EQ(dump->LineBytes(), 1);
    ASSERT_EQ(dump->TotalLines(), size);
    QScrollBar* bar = dump->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    bar->setValue(bar->maximum());
    EXPECT_EQ(dump->FirstShownLine(), size - 1);
    // The last line is line size - 1 = 0x140000002, holding the Z.
    EXPECT_EQ(Rows().at(0).offset, "140000002:");
    EXPECT_EQ(Rows().at(0).CharText(), "Z");

    // A dragged thumb stays where it was put, and shows the line there.
    const int third = bar->maximum() / 3;
    bar->setValue(third);
    const int64_t middle = dump->FirstShownLine();
    // The tolerance is one bar value, measured in lines, plus one.
    EXPECT_NEAR(double(middle), double(size) / 3, double(size) / bar->maximum() + 1);
    EXPECT_EQ(bar->value(), third);
    // Line steps move by one line even where one bar value covers several.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(dump->FirstShownLine(), middle + 1);
    // Two LineUp steps from middle + 1 end at middle - 1.
    dump->VScroll(THexDump::TScrollCode::LineUp);
    dump->VScroll(THexDump::TScrollCode::LineUp);
    EXPECT_EQ(dump->FirstShownLine(), middle - 1);

    QTest::keyClick(dump.get(), Qt::Key_End);
    EXPECT_EQ(dump->CaretLine(), size - 1);
    EXPECT_NEAR(bar->value(), bar->maximum(), 2); // ten lines below the top are about two bar steps
    EXPECT_EQ(Rows().at(dump->LinesOnPage() - 2).CharText(), "Z");
    QTest::keyClick(dump.get(), Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(Rows().at(0).offset, "000000000:");
}

TEST_F(FileTest, StreamsAreCopiedFromTheirBeginning)
{
    QByteArray data("0123456789ABCDEFGHIJ");
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // The stream is read from offset 12, but the dump copies from its start.
    buffer.seek(12);
    dump->DumpStream(&buffer);
    // Overwriting the source shows that the rows come from the dump's own copy.
    data.fill('x'); // the dump shows its own copy
    EXPECT_EQ(dump->DataLength(), 20);
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.at(0).CharText(), "0123456789ABCDEF");
    EXPECT_EQ(rows.at(1).CharText(), "GHIJ");

    // A null stream empties the dump.
    dump->DumpStream(nullptr);
    EXPECT_FALSE(dump->HasData());
    EXPECT_TRUE(Rows().empty());
}

TEST_F(FileTest, AttachedBytesShowUntilDetached)
{
    // 17 characters without the terminator; SetDataLength(17) gives a line of 16 and a line of 1.
    const char bytes[] = "attached memory!!";
    dump->AttachBytes(bytes);
    dump->SetDataLength(17);
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.at(0).CharText(), "attached memory!");
    EXPECT_EQ(rows.at(1).CharText(), "!");
    QTest::keyClick(dump.get(), Qt::Key_Down);
    EXPECT_EQ(dump->CaretLine(), 1);

    // Detaching empties the dump, and the Up key then leaves the caret where it was.
    dump->AttachBytes(nullptr);
    EXPECT_FALSE(dump->HasData());
    EXPECT_TRUE(Rows().empty());
    QTest::keyClick(dump.get(), Qt::Key_Up);
    EXPECT_EQ(dump->CaretLine(), 1);
}

} // namespace
} // namespace vorlix::test
