// What a screen reader gets of the dump: lines as text, the caret, the file.
#include "HexDumpFixture.h"

#include <QAccessible>
#include <QSignalSpy>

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

TEST_F(AccessibleTest, AMarkedMatchIsHighlightedKeptInViewAndTheSelection)
{
    SetClientCells(74, 5);
    std::string content(40 * 16, '.');
    const int64_t at = 30 * 16 + 14; // across the end of line 30
    content.replace(size_t(at), 5, "Nadel");
    dump->DumpFile(File("heu.txt", content));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(dump.get());
    ASSERT_NE(iface, nullptr);
    QAccessibleTextInterface* text = iface->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->selectionCount(), 0);

    dump->MarkBytes(at, 5);
    EXPECT_EQ(dump->CaretLine(), 30);
    EXPECT_LE(dump->FirstShownLine(), 30);
    EXPECT_LT(30, dump->FirstShownLine() + dump->LinesOnPage() - 1); // among the whole lines

    // The pairs of the match sit on the mark's colour, their neighbours do not.
    dump->ScrollToLine(30);
    const QImage shown = dump->viewport()->grab().toImage();
    const int top = 0;
    const int hexLeft = 1 + (dump->AddressDigits() + 2) * dump->CellWidth();
    const auto pairColour = [&](int row, int k) {
        return shown.pixelColor(hexLeft + 3 * k * dump->CellWidth(), top + row * dump->RowHeight());
    };
    EXPECT_EQ(pairColour(0, 14), THexDump::MarkColor());
    EXPECT_EQ(pairColour(0, 15), THexDump::MarkColor());
    EXPECT_EQ(pairColour(1, 2), THexDump::MarkColor());
    EXPECT_EQ(pairColour(0, 13), dump->Color());
    EXPECT_EQ(pairColour(1, 3), dump->Color());

    // A screen reader gets it as the selection: from its first pair to its last.
    ASSERT_EQ(text->selectionCount(), 1);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(text->text(start, start + 5), QStringLiteral("4E 61"));
    EXPECT_EQ(text->text(end - 8, end), QStringLiteral("64 65 6C"));

    // F3 and Shift+F3 ask for the next and the previous match, only while one is marked.
    QSignalSpy steps(dump.get(), &THexDump::StepMatchRequested);
    QTest::keyClick(dump.get(), Qt::Key_F3);
    QTest::keyClick(dump.get(), Qt::Key_F3, Qt::ShiftModifier);
    ASSERT_EQ(steps.size(), 2);
    EXPECT_TRUE(steps[0][0].toBool());
    EXPECT_FALSE(steps[1][0].toBool());
    dump->DumpFile(File("heu.txt", content)); // loading takes the mark away
    EXPECT_EQ(dump->MarkLength(), 0);
    QTest::keyClick(dump.get(), Qt::Key_F3);
    EXPECT_EQ(steps.size(), 2);
}

} // namespace
} // namespace vorlix::test
