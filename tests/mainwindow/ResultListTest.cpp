/*
 * Tests of the result list: column texts, widths and alignment, sorting by header clicks,
 * type-ahead, keyboard and mouse selection, dragging, the popup menu, and the hex-dump panel that
 * follows the selected row. The ResultList fixture builds on SearchWindow: SearchSortedBySize
 * gives file i a size of i+1 bytes and sorts by size, so row order equals the order of the names
 * given. The helpers click header sections and rows at their centres, send held-button moves
 * straight to the viewport, and read names and selected rows back.
 */
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDrag>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

#include <QSignalSpy>

#include "EnvVar.h"
#include "SearchWindow.h"
#include "hexdump/THexDump.h"
#include "mainwindow/RollUpPanel.h"

namespace fs = std::filesystem;
using namespace vorlix;
using vorlix::test::Parts;
using Strings = std::vector<std::string>;

namespace {

class ResultList : public test::SearchWindow {
protected:
    // Files whose sizes give their row order once sorted by "Größe".
    std::unique_ptr<TfrmVorlix> SearchSortedBySize(const Strings& names)
    {
        // File i gets i+1 bytes: for {"a","b","c"} the sizes are 1, 2 and 3, so an ascending size
        // sort lists them as given.
        for (size_t i = 0; i < names.size(); ++i)
            tree.write(names[i], std::string(i + 1, 'x'));
        auto w = Open();
        Search(*w);
        ClickHeader(*w, 3); // the first click on another column than "Datei" sorts ascending
        // Checked here so that every test using this starts from the given order.
        EXPECT_EQ(Names(*w), names);
        return w;
    }
    static void ClickHeader(TfrmVorlix& w, int column)
    {
        QHeaderView* h = Parts(w).lv1->horizontalHeader();
        // The click lands in the middle of the section; sectionViewportPosition allows for
        // horizontal scrolling.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
    }
    static QPoint RowPoint(const TfrmVorlix& w, int row)
    {
        // x = 20 is inside the first column, so the click hits the row's name cell.
        return QPoint(20, Parts(w).lv1->rowViewportPosition(row) + Parts(w).lv1->rowHeight(row) / 2);
    }
    static void ClickRow(TfrmVorlix& w, int row, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(Parts(w).lv1->viewport(), Qt::LeftButton, mods, RowPoint(w, row));
    }
    // A mouse move with the left button held, sent straight to the list.
    static void DragMove(TfrmVorlix& w, QPoint at)
    {
        QWidget* viewport = Parts(w).lv1->viewport();
        // Button is NoButton and buttons is LeftButton, which is how a move with the left button
        // held looks.
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        // sendEvent delivers synchronously, so the list has handled the move before the next line
        // runs.
        QApplication::sendEvent(viewport, &move);
    }
    static Strings Names(const TfrmVorlix& w)
    {
        Strings out;
        for (int row = 0; row < Parts(w).lv1Model->rowCount(); ++row)
            out.push_back(Cell(w, row, 0));
        return out;
    }
    // Rows come back in ascending order with no duplicates, as
    // SelectedRowsInAscendingOrderFromOverlappingRanges checks.
    static std::vector<int> Selected(const TfrmVorlix& w) { return Parts(w).lv1->SelectedRowList(); }
};

} // namespace

// The five columns show name, folder, date to the minute, size with a thousands dot and
// attributes, with the captions, alignments and widths listed below.
TEST_F(ResultList, ColumnsTextsAndLayout)
{
    const std::string doc = tree.write("unter/dok.txt", std::string(1536, 'x'));
    const std::string empty = tree.write("leer.dat");
    ::chmod(doc.c_str(), 0444);
    // 04.03.2021 05:06:08 local time; the list shows minutes.
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0: 121 is 2021 and 2 is March.
    t.tm_year = 121;
    t.tm_mon = 2;
    t.tm_mday = 4;
    t.tm_hour = 5;
    t.tm_min = 6;
    t.tm_sec = 8;
    // -1 lets mktime decide whether daylight saving applies on that date.
    t.tm_isdst = -1;
    // The access and modification times are both set to the same moment.
    const timespec times[2] = {{std::mktime(&t), 0}, {std::mktime(&t), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, doc.c_str(), times, 0), 0);

    auto w = Open();
    Search(*w);
    ASSERT_EQ(Parts(*w).lv1Model->rowCount(), 2);
    // The caption counts the files looked at, the first column the hits.
    EXPECT_TRUE(Parts(*w).suiPanel1->caption().startsWith(QStringLiteral("2 Ordner und 2 Dateien durchsucht.")))
        << Parts(*w).suiPanel1->caption().toStdString();
    // The search gives no fixed order, so the row of each file is looked up.
    const int docRow = Cell(*w, 0, 0) == "dok.txt" ? 0 : 1;
    const int emptyRow = 1 - docRow;
    const struct {
        int row;
        Strings cells;
    } rows[] = {
        {docRow, {"dok.txt", tree / "unter", "04.03.2021 05:06", "1.536", "a-r---  "}},
        {emptyRow, {"leer.dat", tree.path(), "", "0", "a-----  "}},
    };
    for (const auto& r : rows)
        for (int column = 0; column < 5; ++column)
            if (!r.cells[static_cast<size_t>(column)].empty()) {
                EXPECT_EQ(Cell(*w, r.row, column), r.cells[static_cast<size_t>(column)]) << r.row << "/" << column;
            }

    const QHeaderView* header = Parts(*w).lv1->horizontalHeader();
    const struct {
        const char* caption;
        // 0: wider than the texts of its rows; -1: 110 or wider, so that a date
        // fits; -2: 50 or wider, caption whole
        int width;
        Qt::Alignment alignment;
    } columns[] = {{"Datei (2 Treffer)", 0, Qt::AlignLeft | Qt::AlignVCenter},
                   {"Im Ordner", 0, Qt::AlignLeft | Qt::AlignVCenter},
                   {"Datum", -1, Qt::AlignCenter},
                   {"Größe", 90, Qt::AlignRight | Qt::AlignVCenter},
                   {"Attribute", -2, Qt::AlignLeft | Qt::AlignVCenter}};
    // Sum of all widths, compared with the viewport after the loop.
    int used = 0;
    for (int c = 0; c < 5; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(Parts(*w).lv1Model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8(columns[c].caption));
        EXPECT_EQ(Parts(*w).lv1Model->index(0, c).data(Qt::TextAlignmentRole).value<Qt::Alignment>(), columns[c].alignment);
        if (columns[c].width > 0) {
            EXPECT_EQ(header->sectionSize(c), columns[c].width);
        } else if (columns[c].width == -2) {
            EXPECT_GE(header->sectionSize(c), 50);
            EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c));
        } else if (columns[c].width < 0) {
            EXPECT_GE(header->sectionSize(c), 110);
            EXPECT_GT(header->sectionSize(c), Parts(*w).lv1->fontMetrics().horizontalAdvance(QStringLiteral("04.03.2021 05:06")));
        } else {
            for (int row = 0; row < 2; ++row)
                EXPECT_GT(header->sectionSize(c), Parts(*w).lv1->fontMetrics().horizontalAdvance(QString::fromStdString(Cell(*w, row, c))));
        }
        // Asking every row for its width would undo the virtual list.
        EXPECT_NE(header->sectionResizeMode(c), QHeaderView::ResizeToContents);
        used += header->sectionSize(c);
    }
    // "Im Ordner" takes the free width where its texts fit in it; else the list scrolls.
    if (header->sectionResizeMode(1) == QHeaderView::Stretch) {
        EXPECT_EQ(used, Parts(*w).lv1->viewport()->width());
    } else {
        EXPECT_GT(used, Parts(*w).lv1->viewport()->width());
    }
    // Row heights are not measured per row either.
    EXPECT_NE(Parts(*w).lv1->verticalHeader()->sectionResizeMode(0), QHeaderView::ResizeToContents);
    EXPECT_FALSE(Parts(*w).lv1->verticalHeader()->isVisible());
    EXPECT_TRUE(Parts(*w).lv1->showGrid());
    EXPECT_EQ(Parts(*w).lv1->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(Parts(*w).lv1->selectionMode(), QAbstractItemView::ExtendedSelection);

}

// The date panel's choice picks the date shown: modification (0 and rolled up), status change (1)
// or access (2), with a caption to match.
TEST_F(ResultList, TheDateColumnShowsTheTimeTheSearchLookedAt)
{
    const std::string file = tree.write("alt.txt", "x");
    // Read 08.07.2024 09:10, written 04.03.2021 05:06; its status changes now.
    const timespec times[2] = {{time_t(vorlix::test::LocalSeconds(2024, 7, 8, 9, 10)), 0}, {time_t(vorlix::test::LocalSeconds(2021, 3, 4, 5, 6)), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    struct stat st {};
    // utimensat itself changes the status time, so it is read only after that call.
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    const std::string changed =
        QDateTime::fromSecsSinceEpoch(st.st_ctim.tv_sec).toString(QStringLiteral("dd.MM.yyyy hh:mm")).toStdString();

    auto w = Open();
    const struct {
        int kind; // the date panel's choice; -1: rolled up
        const char* caption;
        std::string date;
    } searches[] = {
        {-1, "Datum", "04.03.2021 05:06"},
        {0, "Datum", "04.03.2021 05:06"},
        {1, "Datum (Status)", changed},
        {2, "Datum (Zugriff)", "08.07.2024 09:10"},
        {-1, "Datum", "04.03.2021 05:06"},
    };
    for (const auto& s : searches) {
        SCOPED_TRACE(s.kind);
        Parts(*w).suiPanelDate->setRolled(s.kind < 0);
        Parts(*w).cbDateKind->setCurrentIndex(std::max(s.kind, 0));
        // A start date of 2000-01-01 with no end date lets the file through every search.
        Parts(*w).cbDateFrom->setChecked(true);
        Parts(*w).deDateFrom->setDate(QDate(2000, 1, 1));
        Parts(*w).cbDateTo->setChecked(false);
        Search(*w);
        ASSERT_EQ(Parts(*w).lv1Model->rowCount(), 1);
        EXPECT_EQ(Parts(*w).lv1Model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8(s.caption));
        EXPECT_EQ(Cell(*w, 0, 2), s.date);
        // The caption shows whole.
        const QHeaderView* header = Parts(*w).lv1->horizontalHeader();
        EXPECT_GE(header->sectionSize(2), header->sectionSizeHint(2));
    }
}

// After a text search a sixth column "Fundstelle" holds line and text; its sort is by line number,
// and its width is not stored.
TEST_F(ResultList, PlaceColumnAfterATextSearchOnlySortsByLineAndKeepsNoWidth)
{
    tree.write("zwei.txt", "eins\nzwei Pflaume");
    tree.write("eins.txt", "Pflaume und Pflaume");
    tree.write("drei.txt", "a\r\nb\r\nc PFLAUME\r\n");
    // No match, so this file is not listed.
    tree.write("ohne.txt", "Birne");
    auto w = Open();
    ResultListModel* model = Parts(*w).lv1Model;
    const QHeaderView* header = Parts(*w).lv1->horizontalHeader();
    const auto places = [&] {
        Strings out;
        for (int row = 0; row < model->rowCount(); ++row)
            out.push_back(Cell(*w, row, 0) + "|" + Cell(*w, row, 5));
        return out;
    };

    Search(*w);
    EXPECT_EQ(model->columnCount(), 5);
    Parts(*w).suiEdit2->setText(QStringLiteral("pflaume"));
    Search(*w);
    ASSERT_EQ(model->columnCount(), 6);
    EXPECT_EQ(model->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Fundstelle"));
    EXPECT_GT(header->sectionSize(5), header->sectionSize(4));
    // The first click on the column sorts ascending by line number: 1, 2, 3.
    ClickHeader(*w, 5);
    EXPECT_EQ(places(), (Strings{"eins.txt|1: Pflaume und Pflaume", "zwei.txt|2: zwei Pflaume", "drei.txt|3: c PFLAUME"}));
    ClickHeader(*w, 5);
    EXPECT_EQ(places(), (Strings{"drei.txt|3: c PFLAUME", "zwei.txt|2: zwei Pflaume", "eins.txt|1: Pflaume und Pflaume"}));
    // The stored widths stay the five of the file columns.
    const std::string widths = Parts(*w).lv1->ColumnWidths();
    // Five semicolons, one after each stored width: the place column adds none.
    EXPECT_EQ(std::count(widths.begin(), widths.end(), ';'), 5) << widths;

    Parts(*w).suiEdit2->setText(QString());
    Search(*w);
    // Without a text the sixth column goes away again.
    EXPECT_EQ(model->columnCount(), 5);
}

// After a text search the name, folder and place columns are each wider than their text.
TEST_F(ResultList, AfterATextSearchEachColumnShowsItsText)
{
    tree.write("unter/lang.txt", "Die fünfte Zeile, mit einer Pflaume\n");
    auto w = Open();
    Parts(*w).suiEdit2->setText(QStringLiteral("Pflaume"));
    Search(*w);
    ASSERT_EQ(Parts(*w).lv1Model->rowCount(), 1);
    // At most 24 bytes before the match, from a word's start: not "…ünfte".
    EXPECT_EQ(Cell(*w, 0, 5), "1: \u2026Zeile, mit einer Pflaume");
    const QHeaderView* header = Parts(*w).lv1->horizontalHeader();
    const QFontMetrics metrics = Parts(*w).lv1->fontMetrics();
    for (const int column : {0, 1, 5}) {
        SCOPED_TRACE(column);
        const QString text = QString::fromStdString(Cell(*w, 0, column));
        EXPECT_GT(header->sectionSize(column), metrics.horizontalAdvance(text)) << text.toStdString();
    }
}

// Opening the dump marks the first match and puts its line in view; F3 and Shift+F3 in the dump
// step through the matches, and F3 in the list still triggers the Explorer item.
TEST_F(ResultList, HexPanelOpensAtTheFirstMatchAndF3StepsThroughTheOthers)
{
    using Match = std::pair<int64_t, int64_t>; // offset and length in the file
    const std::string head = "Anfang\n" + std::string(100, '.');
    const std::string text = head + "Pflaume" + std::string(60, '.') + "PFLAUME\n" + std::string(70, '.') + "pflaume.";
    // The first match starts after "Anfang\n" and 100 dots, at 107. The next ones are 7+60 = 67
    // and 67+7+1+70 = 145 bytes further on.
    const int64_t at = int64_t(head.size());
    // Each character becomes two bytes after a 2-byte mark, so a match at offset n in text is at
    // 2+2n with length 14.
    std::string utf16 = "\xff\xfe"; // the same text in UTF-16 LE with its mark: the offsets are the file's
    for (char c : text)
        utf16 += std::string{c, '\0'};
    // Matches of one folded text need not be of one length: "ẞ" takes three bytes.
    const std::string german = head + "Straße" + std::string(60, '.') + "STRAẞE\n" + "strasse";
    const struct {
        const char* name;
        std::string bytes;
        const char* find;
        Match matches[3];
    } files[] = {{"utf8.txt", text, "pflaume", {{at, 7}, {at + 67, 7}, {at + 145, 7}}},
                 {"utf16.txt", utf16, "pflaume", {{2 + 2 * at, 14}, {2 + 2 * (at + 67), 14}, {2 + 2 * (at + 145), 14}}},
                 {"strasse.txt", german, "STRASSE", {{at, 7}, {at + 67, 8}, {at + 76, 7}}}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        tree.write(f.name, f.bytes);
        auto w = Open();
        Parts(*w).suiEdit2->setText(QString::fromUtf8(f.find));
        Search(*w);
        ASSERT_EQ(Parts(*w).lv1Model->rowCount(), 1);
        THexDump* dump = Parts(*w).HexDumpView;
        // Counts triggers of the Explorer item, which must stay at 0 while F3 is pressed in the
        // dump.
        QSignalSpy fileManager(Parts(*w).iExplore, &QAction::triggered);
        const auto marked = [&] { return Match(dump->MarkOffset(), dump->MarkLength()); };

        // Active, so that the window's short cuts are live.
        QApplication::setActiveWindow(w.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        ClickRow(*w, 0);
        Parts(*w).iHexDump->trigger();
        EXPECT_EQ(marked(), f.matches[0]);
        EXPECT_LE(dump->FirstShownLine(), dump->CaretLine());
        // The caret's line is the offset divided by the bytes per line.
        EXPECT_EQ(dump->CaretLine(), f.matches[0].first / dump->LineBytes());

        // In the dump: forward to the last, which stays (a beep), then back to the first.
        const struct {
            Qt::KeyboardModifiers mods;
            int markedAfter;
        } steps[] = {{{}, 1}, {{}, 2}, {{}, 2}, {Qt::ShiftModifier, 1}, {Qt::ShiftModifier, 0}, {Qt::ShiftModifier, 0}};
        dump->setFocus();
        for (const auto& step : steps) {
            QTest::keyClick(dump, Qt::Key_F3, step.mods);
            EXPECT_EQ(marked(), f.matches[step.markedAfter]);
        }
        // The window's F3 ("Explorer") did not see them; in the list F3 is still "Explorer".
        EXPECT_EQ(fileManager.size(), 0);
        Parts(*w).lv1->setFocus();
        QTest::keyClick(Parts(*w).lv1, Qt::Key_F3);
        EXPECT_EQ(fileManager.size(), 1);
        // F3 in the list leaves the mark where it was.
        EXPECT_EQ(marked(), f.matches[0]);
        // Removed so that the next file's search finds only that file.
        fs::remove(tree / f.name);
    }
}

// A header click sorts ascending, and a click on the same column again sorts descending; the first
// click on "Datei" after the start sorts descending. The sort state survives a new search.
TEST_F(ResultList, SortStateOfColumnClicks)
{
    tree.write("b.txt", std::string(300, 'x'));
    tree.write("A.txt", std::string(100, 'x'));
    tree.write("c.txt", std::string(200, 'x'));
    auto w = Open();
    Search(*w);
    const struct {
        int column;
        bool ascending;
        Strings names;
    } clicks[] = {
        {0, false, {"c.txt", "b.txt", "A.txt"}}, // the first click on "Datei" after the start
        {0, true, {"A.txt", "b.txt", "c.txt"}},
        {3, true, {"A.txt", "c.txt", "b.txt"}},
        {3, false, {"b.txt", "c.txt", "A.txt"}},
        {2, true, {}},
        {0, true, {"A.txt", "b.txt", "c.txt"}},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.column);
        ClickHeader(*w, c.column);
        EXPECT_EQ(Parts(*w).lv1->LastSortColumn(), c.column);
        EXPECT_EQ(Parts(*w).lv1->LastSortAscending(), c.ascending);
        if (!c.names.empty()) {
            EXPECT_EQ(Names(*w), c.names);
        }
    }
    // A new search keeps the state: "Größe" after "Größe" ascending sorts descending.
    ClickHeader(*w, 3);
    ASSERT_TRUE(Parts(*w).lv1->LastSortAscending());
    Search(*w);
    ClickHeader(*w, 3);
    EXPECT_FALSE(Parts(*w).lv1->LastSortAscending());
    EXPECT_EQ(Names(*w), (Strings{"b.txt", "c.txt", "A.txt"}));
    // The hit count in the caption is unchanged by sorting.
    EXPECT_EQ(Parts(*w).lv1Model->ColumnCaption(0), QStringLiteral("Datei (3 Treffer)"));
}

// Rows by size: alpha 0, Beta 1, bravo 2, Ärger 3, ärmel 4, delta 5. FindByPrefix starts at the
// given row itself, wraps to the top once, folds only ASCII case and returns -1 if nothing
// matches.
TEST_F(ResultList, TypeAheadFoldsOnlyAsciiLettersAndWrapsOnce)
{
    auto w = SearchSortedBySize({"alpha.txt", "Beta.txt", "bravo.txt", "Ärger.txt", "ärmel.txt", "delta.txt"});
    const struct {
        const char* text;
        int start;
        int row;
    } cases[] = {
        {"b", 0, 1},         {"B", 2, 2},   {"b", 3, 1} /* wraps */, {"BR", 0, 2},
        {"ä", 0, 4},         {"Ä", 0, 3},   {"a", 1, 0} /* "Ä" is no "A" */, {"x", 0, -1},
        {"", 0, -1},         {"d", 99, 5},  {"alpha.TXT", 0, 0},        {"alpha.txtx", 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parts(*w).lv1Model->FindByPrefix(QString::fromUtf8(c.text), c.start), c.row) << c.text << " from " << c.start;

    // Typed keys: quick ones extend the text, the same key again steps on, a pause starts afresh.
    const int interval = QApplication::keyboardInputInterval();
    // A 200 ms interval makes the 300 ms wait below count as a pause; the old value is restored at
    // the end.
    QApplication::setKeyboardInputInterval(200);
    Parts(*w).lv1->setFocus();
    QTest::keyClicks(Parts(*w).lv1, QStringLiteral("br"));
    // "br" typed quickly is one prefix, which finds bravo.
    EXPECT_EQ(Parts(*w).lv1->currentIndex().row(), 2);
    EXPECT_EQ(Selected(*w), (std::vector<int>{2}));
    QTest::qWait(300);
    QTest::keyClicks(Parts(*w).lv1, QStringLiteral("b"));
    EXPECT_EQ(Parts(*w).lv1->currentIndex().row(), 1) << "from the row after the current one, wrapping";
    QTest::keyClicks(Parts(*w).lv1, QStringLiteral("b"));
    EXPECT_EQ(Parts(*w).lv1->currentIndex().row(), 2);
    QApplication::setKeyboardInputInterval(interval);
}

// Only Ctrl+A with no other modifier selects every row, and Escape clears any selection. An empty
// list gives nothing to select.
TEST_F(ResultList, CtrlAWithCtrlAloneAndEscape)
{
    auto w = SearchSortedBySize({"a", "b", "c", "d"});
    Parts(*w).lv1->setFocus();
    for (const Qt::KeyboardModifiers mods : {Qt::ControlModifier | Qt::ShiftModifier, Qt::ControlModifier | Qt::AltModifier}) {
        QTest::keyClick(Parts(*w).lv1, Qt::Key_A, mods);
        EXPECT_TRUE(Selected(*w).empty()) << mods;
    }
    QTest::keyClick(Parts(*w).lv1, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Selected(*w), (std::vector<int>{0, 1, 2, 3}));
    QTest::keyClick(Parts(*w).lv1, Qt::Key_Escape);
    EXPECT_TRUE(Selected(*w).empty());

    ClickRow(*w, 1);
    ClickRow(*w, 3, Qt::ControlModifier);
    EXPECT_EQ(Selected(*w), (std::vector<int>{1, 3}));
    QTest::keyClick(Parts(*w).lv1, Qt::Key_Escape);
    EXPECT_TRUE(Selected(*w).empty());

    // After the list is cleared, Ctrl+A selects nothing.
    Parts(*w).ToolButton1->click();
    QTest::keyClick(Parts(*w).lv1, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(Selected(*w).empty());
}

TEST_F(ResultList, SelectedRowsInAscendingOrderFromOverlappingRanges)
{
    auto w = SearchSortedBySize({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
    QItemSelectionModel* sel = Parts(*w).lv1->selectionModel();
    const auto rows = [&](int top, int bottom) {
        // Columns 0 to 4 cover whole rows.
        return QItemSelection(Parts(*w).lv1Model->index(top, 0), Parts(*w).lv1Model->index(bottom, 4));
    };
    sel->select(rows(9, 9), QItemSelectionModel::Select);
    sel->select(rows(3, 6), QItemSelectionModel::Select);
    sel->select(rows(1, 4), QItemSelectionModel::Select);
    // Rows 1 to 6 and 9, overlapping at 3 and 4, minus row 5, give each row once, in ascending
    // order.
    sel->select(rows(5, 5), QItemSelectionModel::Deselect);
    EXPECT_EQ(Selected(*w), (std::vector<int>{1, 2, 3, 4, 6, 9}));
    EXPECT_EQ(Parts(*w).lv1->FirstSelectedRow(), 1);
    sel->clearSelection();
    EXPECT_EQ(Parts(*w).lv1->FirstSelectedRow(), -1);
}

// The dump shows the lowest selected row's file only while its panel is open. Rolling the panel
// either way empties it, and a missing file shows as empty without a message.
TEST_F(ResultList, HexPanelFollowsTheSelectionOnlyWhileOpen)
{
    auto w = SearchSortedBySize({"leer", "weg", "eins", "zwei"});
    // The sizes 1 to 4 are too small to tell apart in a dump; give them their own.
    tree.write("leer", "");
    tree.write("eins", std::string(100, 'e'));
    tree.write("zwei", std::string(300, 'z'));
    THexDump* dump = Parts(*w).HexDumpView;
    ASSERT_NE(dump, nullptr);
    EXPECT_EQ(dump->parentWidget(), Parts(*w).pnl3);
    EXPECT_EQ(dump->AddressColor(), QColor(0x80, 0, 0));
    EXPECT_EQ(dump->AnsiCharColor(), QColor(0, 0, 0x80));
    EXPECT_EQ(dump->HexDataColor(), QColor(Qt::black));
    const auto shows = [&](int64_t length) {
        EXPECT_EQ(dump->DataLength(), length);
        // The dump is enabled only when it holds data.
        EXPECT_EQ(dump->isEnabled(), length > 0);
    };

    ASSERT_TRUE(Parts(*w).suiPanel2->isRolled());
    shows(0);
    ClickRow(*w, 2);
    // Rolled up, a selection does not load the dump.
    shows(0);

    // The popup item opens the panel and shows the selected file.
    Parts(*w).iHexDump->trigger();
    EXPECT_FALSE(Parts(*w).suiPanel2->isRolled());
    EXPECT_EQ(Parts(*w).suiPanel2->caption(), QStringLiteral("Hex-Dump"));
    shows(100);
    ClickRow(*w, 3);
    shows(300);
    // Several rows: the lowest row wins, whichever was clicked first.
    ClickRow(*w, 2, Qt::ControlModifier);
    shows(100);
    ClickRow(*w, 0);
    // Row 0 is the empty file "leer".
    shows(0);
    // A file gone since the search: empty, and no message.
    fs::remove(tree / "weg");
    ClickRow(*w, 1);
    shows(0);
    EXPECT_TRUE(messages.empty());

    // Rolling up or down empties; rolled up, the selection is not followed.
    ClickRow(*w, 3);
    shows(300);
    Parts(*w).suiPanel2->rollButton()->click();
    ASSERT_TRUE(Parts(*w).suiPanel2->isRolled());
    shows(0);
    ClickRow(*w, 2);
    shows(0);
    Parts(*w).suiPanel2->rollButton()->click();
    ASSERT_FALSE(Parts(*w).suiPanel2->isRolled());
    shows(0);
    ClickRow(*w, 3);
    shows(300);

    // No selection: the item only empties, and leaves a rolled panel rolled.
    QTest::keyClick(Parts(*w).lv1, Qt::Key_Escape);
    shows(0);
    Parts(*w).suiPanel2->setRolled(true);
    // With no selection the item only empties the dump and leaves the panel rolled.
    Parts(*w).iHexDump->trigger();
    EXPECT_TRUE(Parts(*w).suiPanel2->isRolled());
    shows(0);
}

// Type-ahead moves the Shift-selection anchor to the row it finds, so Shift+arrow extends from
// there and not from the earlier row.
TEST_F(ResultList, ShiftSelectionAfterTypeAheadStartsAtTheRowFound)
{
    Strings names;
    for (int i = 0; i < 20; ++i)
        names.push_back("datei" + std::to_string(100 + i));
    // Only rows 15 and 16 start with "zw".
    names[15] = "zwei";
    names[16] = "zwoelf";
    auto w = SearchSortedBySize(names);
    ResultListView* list = Parts(*w).lv1;
    const struct {
        Qt::Key key;
        std::vector<int> selected;
    } extensions[] = {{Qt::Key_Down, {15, 16}}, {Qt::Key_Up, {14, 15}}};
    for (const auto& e : extensions) {
        SCOPED_TRACE(e.key);
        ClickRow(*w, 0);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        ASSERT_EQ(Selected(*w), (std::vector<int>{3}));
        // Typed from row 3, the prefix finds row 15, the first match after the current row.
        QTest::keyClicks(list, QStringLiteral("zw"));
        ASSERT_EQ(list->currentIndex().row(), 15);
        EXPECT_EQ(Selected(*w), (std::vector<int>{15}));
        // "Dateien löschen" would take rows 3 to 14 as well if the anchor stayed behind.
        QTest::keyClick(list, e.key, Qt::ShiftModifier);
        EXPECT_EQ(Selected(*w), e.selected);
        // Waiting longer than the interval makes the next round's typing start a new prefix.
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
    }
}

// Home and End select the first or last row alone, scroll it into view and load it into the dump.
// The row reached is also the anchor for a Shift selection.
TEST_F(ResultList, HomeAndEndSelectTheFirstAndLastRowAndTheDumpFollows)
{
    // Sizes 1 to 5: the dump's length tells which file it shows.
    auto w = SearchSortedBySize({"a", "b", "c", "d", "e"});
    ResultListView* list = Parts(*w).lv1;
    // The dump follows the selection only while its panel is open.
    QTest::mouseClick(Parts(*w).suiPanel2->rollButton(), Qt::LeftButton);
    ASSERT_FALSE(Parts(*w).suiPanel2->isRolled());
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int row;
    } keys[] = {{Qt::Key_End, Qt::NoModifier, 4},
                {Qt::Key_Home, Qt::NoModifier, 0},
                {Qt::Key_End, Qt::ControlModifier, 4},
                {Qt::Key_Home, Qt::ControlModifier, 0},
                {Qt::Key_End, Qt::KeypadModifier, 4}};
    for (const auto& k : keys) {
        SCOPED_TRACE(testing::Message() << k.key << " " << k.mods);
        ClickRow(*w, 2);
        QTest::keyClick(list, k.key, k.mods);
        EXPECT_EQ(list->currentIndex().row(), k.row);
        EXPECT_EQ(Selected(*w), (std::vector<int>{k.row}));
        // File sizes are row+1, so the dump length tells the row.
        EXPECT_EQ(Parts(*w).HexDumpView->DataLength(), k.row + 1);
        EXPECT_TRUE(list->viewport()->rect().intersects(list->visualRect(list->currentIndex())));
    }
    // The row reached is the anchor of a Shift selection.
    QTest::keyClick(list, Qt::Key_End);
    // Shift+Up from the last row selects rows 3 and 4.
    QTest::keyClick(list, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(Selected(*w), (std::vector<int>{3, 4}));
    QTest::keyClick(list, Qt::Key_Home);
    QTest::keyClick(list, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(Selected(*w), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Parts(*w).HexDumpView->DataLength(), 1) << "the lowest selected row";
}

// Clearing the list, a new search, a search without hits and a sort each clear the selection and
// empty and disable the dump.
TEST_F(ResultList, TheDumpGoesWithTheSelectedRow)
{
    tree.write("eins", std::string(100, 'e'));
    tree.write("unter/zwei", std::string(300, 'z'));
    auto w = Open();
    THexDump* dump = Parts(*w).HexDumpView;
    QTest::mouseClick(Parts(*w).suiPanel2->rollButton(), Qt::LeftButton);
    // Starts each case from a selected first row with a loaded dump.
    const auto showFirstRow = [&] {
        Search(*w);
        ASSERT_EQ(Parts(*w).lv1Model->rowCount(), 2);
        ClickRow(*w, 0);
        ASSERT_GT(dump->DataLength(), 0);
        ASSERT_TRUE(dump->isEnabled());
    };
    const struct {
        const char* what;
        std::function<void()> act;
    } emptying[] = {
        {"Liste löschen", [&] { QTest::mouseClick(Parts(*w).ToolButton1, Qt::LeftButton); }},
        {"a new search", [&] { Search(*w); }},
        {"Keine Treffer", [&] {
             Parts(*w).suiEdit1->setText(QStringLiteral("*.nichts"));
             Search(*w);
             Parts(*w).suiEdit1->setText(QString());
         }},
        {"a sort", [&] { ClickHeader(*w, 3); }},
    };
    for (const auto& e : emptying) {
        SCOPED_TRACE(e.what);
        showFirstRow();
        e.act();
        EXPECT_TRUE(Selected(*w).empty());
        EXPECT_EQ(dump->DataLength(), 0);
        EXPECT_FALSE(dump->isEnabled());
    }
    // Only the search without hits raises a message.
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("Keine Treffer")});
}

// Date, size and attribute columns stay at least as wide as their captions at narrow, wide and
// maximised window sizes, and after loading stored widths.
TEST_F(ResultList, FixedColumnsShowTheirCaptionsWholeAtEveryWidth)
{
    tree.write("a.txt", "a");
    auto w = Open();
    Search(*w);
    QHeaderView* header = Parts(*w).lv1->horizontalHeader();
    const auto whole = [&](const char* when) {
        for (int c = 2; c < 5; ++c)
            EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << when << ": column " << c;
    };
    for (const int width : {814, 420, 1800}) {
        w->resize(width, 560);
        QApplication::processEvents();
        whole(std::to_string(width).c_str());
    }
    w->showMaximized();
    QApplication::processEvents();
    whole("maximised");
    // Widths stored by a version that cut "Attribute".
    Parts(*w).lv1->SetColumnWidths("200;311;110;90;50;");
    whole("stored widths");
}

// A drag that starts on a selected row, after moves of a pixel at a time, carries every selected
// file as a text/uri-list. A press and release without a drag selects only the clicked row.
TEST_F(ResultList, ASlowDragFromASelectedRowCarriesTheWholeSelection)
{
    auto w = SearchSortedBySize({"a", "b", "c"});
    ResultListView* list = Parts(*w).lv1;
    QWidget* viewport = list->viewport();
    ClickRow(*w, 0);
    ClickRow(*w, 1, Qt::ControlModifier);
    ASSERT_EQ(Selected(*w), (std::vector<int>{0, 1}));

    // A smooth mouse: one pixel a step until the drag distance is passed, and on.
    const QPoint start = RowPoint(*w, 1);
    // Three pixels past the drag distance, so the last moves surely start a drag.
    const int beyond = QApplication::startDragDistance() + 3;
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    EXPECT_EQ(Selected(*w), (std::vector<int>{0, 1})) << "a press on a selected row keeps the selection";
    for (int step = 1; step <= beyond; ++step)
        DragMove(*w, start + QPoint(step, 0));
    // Without a window system to drop on, the drag ends at once and leaves its QDrag
    // to be deleted later.
    const auto* drag = list->findChild<QDrag*>();
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->mimeData()->data(QStringLiteral("text/uri-list")),
              ResultListView::FileUrl(tree / "a") + "\r\n" + ResultListView::FileUrl(tree / "b") + "\r\n");
    EXPECT_EQ(Selected(*w), (std::vector<int>{0, 1}));
    // The button comes up after the drag: the selection stays as it was dragged.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + QPoint(beyond, 0));
    EXPECT_EQ(Selected(*w), (std::vector<int>{0, 1}));

    // A press and release without a drag selects only the row clicked, as a click does.
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    // One pixel is below the drag distance, so no drag starts.
    DragMove(*w, start + QPoint(1, 0));
    EXPECT_EQ(Selected(*w), (std::vector<int>{0, 1}));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + QPoint(1, 0));
    // Release without a drag: only the clicked row stays selected.
    EXPECT_EQ(Selected(*w), (std::vector<int>{1}));
}

// Shift+F10 opens the popup level with the current row and leaves the selection as it was.
TEST_F(ResultList, ShiftF10OpensThePopupAtTheCurrentRow)
{
    auto w = SearchSortedBySize({"a", "b", "c"});
    ResultListView* list = Parts(*w).lv1;
    QMenu* popup = Parts(*w).lv1PopUp;
    ClickRow(*w, 2);
    ASSERT_FALSE(popup->isVisible());
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(popup->isVisible());
    const QRect row = list->visualRect(list->currentIndex());
    const QPoint rowTop = list->viewport()->mapToGlobal(row.topLeft());
    // Compared in global coordinates: the popup's top lies between the top and the bottom of the
    // row.
    EXPECT_GE(popup->y(), rowTop.y());
    EXPECT_LE(popup->y(), rowTop.y() + row.height());
    popup->hide();
    EXPECT_EQ(Selected(*w), (std::vector<int>{2}));
}
