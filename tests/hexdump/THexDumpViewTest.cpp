// What the dump paints: columns, texts, layout against the width, properties.
#include "HexDumpFixture.h"

#include <QImage>
#include <QVBoxLayout>

namespace vorlix::test {
namespace {

// The parameter is a font family, so the layout is checked under a monospaced font and a
// proportional one.
class ViewTest : public HexDumpFixture, public ::testing::WithParamInterface<const char*> {};

// The hex and character columns sit on cells whatever the font's glyph widths.
TEST_P(ViewTest, SeventeenBytesMakeTwoLinesOnCells)
{
    dump->setFont(QFont(QString::fromLatin1(GetParam()), 10));
    // 74 cells is the width that gives 16 bytes a line, as the width cases show.
    SetClientCells(74, 10);
    ASSERT_EQ(dump->LineBytes(), 16);
    dump->DumpFile(File("a.bin", "ABCDEFGHIJKLMNOPQ"));

    EXPECT_EQ(dump->DataLength(), 17);
    EXPECT_EQ(dump->TotalLines(), 2);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u); // the rest of the control is blank
    const PaintedRow& first = rows.at(0);
    const PaintedRow& second = rows.at(1);
    EXPECT_EQ(first.offset, "00000000:");
    EXPECT_EQ(first.HexText(), "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50");
    EXPECT_EQ(first.CharText(), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(second.offset, "00000010:");
    EXPECT_EQ(second.HexText(), "51");
    EXPECT_EQ(second.CharText(), "Q");

    // Pair k starts at 1 + 10 * cell + 3 * k * cell: 10 cells of offset column, 3 cells per pair,
    // and 1 pixel. Character k starts at 10 + 48 + k cells, where 48 = 16 * 3. For example, with
    // an 8-pixel cell, pair 2 starts at 129 and character 0 at 464.
    const int cell = dump->CellWidth();
    ASSERT_EQ(first.hex.size(), 16u);
    ASSERT_EQ(first.chars.size(), 16u);
    for (int k = 0; k < 16; ++k) {
        EXPECT_NEAR(first.hex[k].pos.x(), 1 + 10 * cell + 3 * k * cell, 0.5) << "pair " << k;
        EXPECT_NEAR(first.chars[k].pos.x(), 10 * cell + 48 * cell + k * cell, 0.5) << "char " << k;
    }
    // The character column of a short line starts where a full line's does, so it does not move
    // with the line's length.
    EXPECT_NEAR(second.chars[0].pos.x(), first.chars[0].pos.x(), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Fonts, ViewTest, ::testing::Values("DejaVu Sans Mono", "DejaVu Sans"));

using CharacterTest = HexDumpFixture;

// Bytes below 0x20 show as '_'. Bytes 0x80-0x9F show their Windows-1252 characters, except 81, 8D,
// 8F, 90 and 9D, which have none and show '_'. 7F, A0 and AD appear as their own code points.
TEST_F(CharacterTest, BytesShowAsWindows1252WithUnderscores)
{
    dump->DumpFile(File("all.bin", Bytes(256)));
    // 16 rows of 16 bytes show each of the 256 values once, so row r holds bytes 16r..16r+15.
    SetClientCells(74, 16);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 16u);

    const struct {
        int row;
        QString chars;
    } cases[] = {
        {0, QString(16, QLatin1Char('_'))},
        {1, QString(16, QLatin1Char('_'))},
        {2, QStringLiteral(" !\"#$%&'()*+,-./")},
        {7, QStringLiteral("pqrstuvwxyz{|}~") + QChar(0x7F)},
        {8, QString::fromUtf8("€_‚ƒ„…†‡ˆ‰Š‹Œ_Ž_")},
        {9, QString::fromUtf8("_‘’“”•–—˜™š›œ_žŸ")},
        {10, QChar(0xA0) + QString::fromUtf8("¡¢£¤¥¦§¨©ª«¬") + QChar(0xAD) + QString::fromUtf8("®¯")},
        {12, QString::fromUtf8("ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏ")},
        {15, QString::fromUtf8("ðñòóôõö÷øùúûüýþÿ")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rows.at(c.row).CharText(), c.chars) << "row " << c.row;
    EXPECT_EQ(rows.at(0).HexText(), "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
    EXPECT_EQ(rows.at(15).HexText(), "F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF");
    EXPECT_EQ(rows.at(15).offset, "000000F0:");
}

// One layout: the two column switches, a client width in cells, and the LineBytes it must produce.
struct WidthCase {
    bool showAddress;
    bool showCharacters;
    int columns;
    int lineBytes;
};

// gtest uses this to print the parameter in a failure message.
void PrintTo(const WidthCase& c, std::ostream* os)
{
    *os << c.columns << " cells, address " << c.showAddress << ", characters " << c.showCharacters;
}

class WidthTest : public HexDumpFixture, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(WidthTest, LineBytesFollowTheWidth)
{
    const WidthCase& c = GetParam();
    dump->DumpFile(File("forty.bin", Bytes(40, 0x30)));
    dump->SetShowAddress(c.showAddress);
    dump->SetShowCharacters(c.showCharacters);
    SetClientCells(c.columns, 10);

    ASSERT_EQ(dump->LineBytes(), c.lineBytes);
    // The expected line count is a ceiling division: with 13 bytes a line, (40 + 12) / 13 = 4.
    EXPECT_EQ(dump->TotalLines(), (40 + c.lineBytes - 1) / c.lineBytes);
    const auto rows = Rows();
    // Row 1 must exist because its offset is checked. Its offset equals lineBytes in 8 upper-case
    // hex digits, so 13 gives "0000000D:".
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows.at(0).hex.size(), size_t(c.lineBytes));
    EXPECT_EQ(rows.at(0).chars.size(), c.showCharacters ? size_t(c.lineBytes) : 0u);
    if (c.showAddress)
        EXPECT_EQ(rows.at(1).offset, QStringLiteral("%1:").arg(c.lineBytes, 8, 16, QLatin1Char('0')).toUpper());
    else
        EXPECT_TRUE(rows.at(1).offset.isEmpty());
    // Without the offset column the hex column starts at the left edge.
    EXPECT_NEAR(rows.at(0).hex[0].pos.x(), c.showAddress ? 1 + 10 * dump->CellWidth() : 1, 0.5);
}

// With both columns shown, each byte takes 4 cells after the 10-cell offset column. That gives (74
// - 10) / 4 = 16 and (14 - 10) / 4 = 1; 200 cells would give 47 and 10 cells 0, which clamp to 16
// and 1. Without characters a byte takes 3 cells: (50 - 10) / 3 = 13. Without the offset the full
// width is used: 40 / 4 = 10 and 40 / 3 = 13.
INSTANTIATE_TEST_SUITE_P(Widths, WidthTest,
                         ::testing::Values(WidthCase{true, true, 50, 10},  // (50 - 10) div 4
                                           WidthCase{true, true, 74, 16},
                                           WidthCase{true, true, 200, 16}, // never more than 16
                                           WidthCase{true, true, 18, 2},
                                           WidthCase{true, true, 14, 1},
                                           WidthCase{true, true, 10, 1}, // never less than 1
                                           WidthCase{true, false, 50, 13},
                                           WidthCase{false, true, 40, 10},
                                           WidthCase{false, false, 40, 13}));

using PropertyTest = HexDumpFixture;

TEST_F(PropertyTest, ColoursBorderAndBackground)
{
    dump->DumpFile(File("a.bin", "Hallo"));
    const QColor background(255, 255, 200);
    dump->SetColor(background);
    dump->SetAddressColor(QColor(200, 0, 0));
    dump->SetHexDataColor(QColor(0, 150, 0));
    dump->SetAnsiCharColor(QColor(0, 0, 200));
    // The address colour can be read back as PaneColor(0), and the hex colour as the Qt property
    // "HexDataColor".
    EXPECT_EQ(dump->PaneColor(0), QColor(200, 0, 0));
    EXPECT_EQ(dump->property("HexDataColor").value<QColor>(), QColor(0, 150, 0));

    const auto rows = Rows(); // columns are told apart by these colours
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at(0).offset, "00000000:");
    EXPECT_EQ(rows.at(0).HexText(), "48 61 6C 6C 6F");
    EXPECT_EQ(rows.at(0).CharText(), "Hallo");

    const QImage image = dump->viewport()->grab().toImage();
    // This pixel lies two pixels in from the bottom-right corner, far below the single painted
    // row, so it shows the plain background.
    EXPECT_EQ(image.pixelColor(image.width() - 2, image.height() - 2), background);

    EXPECT_EQ(dump->frameWidth(), 0);
    const int wideViewport = dump->viewport()->width();
    // The border is set once through the Qt property and once through the setter; bsSingle adds a
    // frame and so narrows the viewport.
    dump->setProperty("Border", THexDump::bsSingle);
    // The frame change is processed before the viewport width is compared.
    QApplication::processEvents();
    EXPECT_GT(dump->frameWidth(), 0);
    EXPECT_LT(dump->viewport()->width(), wideViewport);
    dump->SetBorder(THexDump::bsNone);
    EXPECT_EQ(dump->frameWidth(), 0);
}

// The created dump is a child of the panel, covers the panel's rect, and keeps covering it after a
// resize. It starts showing the address and characters and holds no data.
TEST(CreateHexDumpTest, FillsThePanel)
{
    QWidget panel;
    panel.resize(400, 120);
    THexDump* dump = CreateHexDump(&panel);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_EQ(dump->parentWidget(), &panel);
    EXPECT_EQ(dump->geometry(), panel.rect());
    EXPECT_TRUE(dump->ShowCharacters());
    EXPECT_TRUE(dump->ShowAddress());
    EXPECT_FALSE(dump->HasData());
    panel.resize(500, 200);
    QApplication::processEvents();
    EXPECT_EQ(dump->geometry(), panel.rect());
}

} // namespace
} // namespace vorlix::test
