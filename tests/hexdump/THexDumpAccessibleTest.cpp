// What a screen reader gets of the dump: lines as text, the caret, the file.
#include "HexDumpFixture.h"

#include <QAccessible>

namespace vorlix::test {
namespace {

using AccessibleTest = HexDumpFixture;

QString Line(const char* offset, const std::string& bytes)
{
    QString hex, chars;
    for (unsigned char b : bytes) {
        if (!hex.isEmpty())
            hex += QLatin1Char(' ');
        hex += QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        chars += b < 32 ? QLatin1Char('_') : QLatin1Char(char(b));
    }
    return QString::fromLatin1(offset) + QStringLiteral(":  ") + hex + QStringLiteral("  ") + chars;
}

TEST_F(AccessibleTest, VisibleLinesCaretAndFileName)
{
    SetClientCells(74, 2, dump->RowHeight() / 2); // two whole lines and a partly visible third
    const std::string content = "ABCDEFGHIJKLMNOPabcdefghijklmnop0123456789\n\tXYZ!#%&*+,-.;:<=>?@";
    const std::string path = File("daten.bin", content);
    dump->DumpFile(path);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(dump.get());
    ASSERT_NE(iface, nullptr);
    QAccessibleTextInterface* text = iface->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Hex-Dump"));
    EXPECT_EQ(iface->text(QAccessible::Description), QStringLiteral("Datei ") + QString::fromStdString(path));
    EXPECT_TRUE(iface->state().readOnly);

    const QString lines[] = {Line("00000000", content.substr(0, 16)), Line("00000010", content.substr(16, 16)),
                             Line("00000020", content.substr(32, 16)), Line("00000030", content.substr(48, 16))};
    EXPECT_EQ(text->text(0, text->characterCount()), lines[0] + '\n' + lines[1] + '\n' + lines[2]);
    EXPECT_EQ(text->cursorPosition(), 0);
    EXPECT_EQ(iface->text(QAccessible::Value), lines[0]);

    // Keys move the cursor with the caret, and scrolling the text with it.
    QTest::keyClick(dump.get(), Qt::Key_Down);
    EXPECT_EQ(text->cursorPosition(), lines[0].size() + 1);
    EXPECT_EQ(iface->text(QAccessible::Value), lines[1]);
    QTest::keyClick(dump.get(), Qt::Key_End);
    EXPECT_EQ(dump->CaretLine(), 3);
    EXPECT_EQ(iface->text(QAccessible::Value), lines[3]);
    EXPECT_EQ(text->text(0, text->characterCount()), lines[2] + '\n' + lines[3]);
    EXPECT_EQ(text->cursorPosition(), lines[2].size() + 1);

    // And the screen reader's cursor moves the caret.
    text->setCursorPosition(3);
    EXPECT_EQ(dump->CaretLine(), 2);
    EXPECT_EQ(text->offsetAtPoint(dump->viewport()->mapToGlobal(QPoint(5, dump->RowHeight() + 2))), lines[2].size() + 1);

    dump->ClearDump();
    EXPECT_EQ(text->characterCount(), 0);
    EXPECT_EQ(iface->text(QAccessible::Description), QStringLiteral("Keine Datei"));
    EXPECT_EQ(iface->text(QAccessible::Value), QString());
}

} // namespace
} // namespace vorlix::test
