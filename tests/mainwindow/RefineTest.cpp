/*
 * Tests of the refine command "In Ergebnissen suchen", which applies the current criteria again,
 * only to the files already listed, and keeps the list's order. The Refine fixture extends
 * SearchWindow, which holds the file tree, Open, Search, the held-search helpers and the collected
 * messages. A typical test fills the list with every file in descending name order, changes the
 * criteria, triggers the refine item and reads the rows back. Other tests check when the item is
 * enabled and that cancelling leaves the previous list, its store and its caption untouched.
 */
#include <filesystem>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolButton>

#include "SearchWindow.h"
#include "mainwindow/RollUpPanel.h"
#include "mainwindow/TFormProgress.h"

namespace fs = std::filesystem;

namespace vorlix::test {

using Strings = std::vector<std::string>;

namespace {

// "In Ergebnissen suchen" in the real window over real files.
class Refine : public SearchWindow {
protected:
    // Looked up by object name; the result is null if the window has no such action, which
    // OfferedOnlyWithHitsAndNoSearchRunning checks.
    static QAction* RefineItem(const TfrmVorlix& w) { return w.findChild<QAction*>(QStringLiteral("iRefine")); }
    // The rows as the list shows them: name, or name and place.
    static Strings Rows(const TfrmVorlix& w, bool places = false)
    {
        Strings rows;
        for (int row = 0; row < Parts(w).lv1Model->rowCount(); ++row)
            rows.push_back(Cell(w, row, 0) + (places ? "|" + Cell(w, row, 5) : ""));
        return rows;
    }
    static void ShowPrompts(TfrmVorlix& w)
    {
        // An edit that shows its prompt sets no criterion, so the search that follows lists every
        // file of the tree.
        for (QLineEdit* e : {Parts(w).suiEdit1, Parts(w).suiEdit2, Parts(w).suiEdit3})
            e->setText(CriteriaPanel::PromptOf(e));
        // Rolled up, the size panel does not filter (its caption ends in " egal").
        Parts(w).suiPanel3->setRolled(true);
    }
    // Every file of the tree, listed by name from Z to A: an order no walk gives.
    void SearchAllByNameDescending(TfrmVorlix& w)
    {
        ShowPrompts(w);
        Search(w);
        // A directory walk gives no descending order, so if a refine keeps this order, it filtered
        // the list and did not search the tree again.
        Parts(w).lv1Model->sort(0, Qt::DescendingOrder);
    }
};

} // namespace

// Three refines (names, size, text) of the same five-file list. Each keeps the list's order,
// counts its hits in the column caption and reports the files it searched in the panel caption.
TEST_F(Refine, ByNameSizeAndTextInTheListsOrder)
{
    tree.write("a.log", "hier ist Ärger\n");
    tree.write("b.txt", "Zeile\nnoch mehr Ärger");
    // 3000 and about 5000 bytes: the only two files above a 2 kb minimum.
    tree.write("c.txt", std::string(3000, 'x'));
    tree.write("d.txt", "nichts");
    tree.write("sub/e.txt", std::string(5000, 'y') + "\närger");
    const struct {
        const char* name;
        std::function<void(WindowParts)> criteria;
        const char* removed; // a file that goes away before the refine
        Strings rows;
        const char* caption;
    } cases[] = {
        {"names", [](WindowParts p) { p.suiEdit1->setText(QStringLiteral("*.txt")); }, nullptr,
         {"e.txt|", "d.txt|", "c.txt|", "b.txt|"}, "In 5 Treffern gesucht.  Suchzeit: "},
        {"size",
         [](WindowParts p) {
             p.suiPanel3->setRolled(false);
             p.edMinSize->setValue(2);
             // A maximum of 0 removes neither large file here.
             p.edMaxSize->setValue(0);
         },
         nullptr, {"e.txt|", "c.txt|"}, "In 5 Treffern gesucht.  Suchzeit: "},
        {"text, a file gone meanwhile", [](WindowParts p) { p.suiEdit2->setText(QStringLiteral("ärger")); }, "a.log",
         {"e.txt|2: ärger", "b.txt|2: noch mehr Ärger"}, "In 5 Treffern gesucht, 1 nicht durchsucht.  Suchzeit: "},
    };
    auto w = Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case removed a.log; writing it again gives each case the same five files.
        if (!fs::exists(tree / "a.log"))
            tree.write("a.log", "hier ist Ärger\n");
        SearchAllByNameDescending(*w);
        ASSERT_EQ(Rows(*w), (Strings{"e.txt", "d.txt", "c.txt", "b.txt", "a.log"}));
        c.criteria(Parts(*w));
        if (c.removed)
            fs::remove(tree / c.removed);
        RefineItem(*w)->trigger();
        // A text refine adds the sixth column with the places.
        const bool places = Parts(*w).lv1Model->columnCount() == 6;
        Strings rows = Rows(*w, places);
        // Without places, a "|" is added so every case compares rows the same way.
        if (!places)
            for (std::string& r : rows)
                r += "|";
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(Parts(*w).lv1Model->ColumnCaption(0), QStringLiteral("Datei (%1 Treffer)").arg(c.rows.size()));
        EXPECT_TRUE(Parts(*w).suiPanel1->caption().startsWith(QString::fromUtf8(c.caption)))
            << Parts(*w).suiPanel1->caption().toStdString();
    }
    // The skipped count from the last case, where a.log had been removed, shown in the status bar.
    auto* skipped = Parts(*w).sb1->findChild<QToolButton*>(QStringLiteral("sbSkipped"));
    ASSERT_NE(skipped, nullptr);
    EXPECT_EQ(skipped->text(), QStringLiteral("1 nicht durchsucht"));
    // A file removed since the search is counted as skipped and raises no message.
    EXPECT_TRUE(messages.empty());
}

// The item is disabled with an empty list, while a search or a refine runs, after the list is
// cleared and after a search with no hits.
TEST_F(Refine, OfferedOnlyWithHitsAndNoSearchRunning)
{
    // 20 folders give the search enough progress steps for the stop at 10 ticks to come before its
    // end.
    for (int i = 0; i < 20; ++i)
        tree.write("d" + std::to_string(i) + "/f.txt", "x");
    auto w = Open();
    QAction* item = RefineItem(*w);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("In Ergebnissen suchen"));
    EXPECT_FALSE(item->isEnabled());
    bool checked = false;
    // The check runs while the search is paused at the step that the predicate accepts.
    SearchHeldAt(*w, [](const SearchStep& s) { return s.kind == SearchStep::Progress && s.ticks >= 10; }, [&] {
        EXPECT_FALSE(item->isEnabled());
        checked = true;
    });
    EXPECT_TRUE(checked);
    EXPECT_TRUE(item->isEnabled());
    checked = false;
    // The third argument starts the refine, and the check runs while it is paused at its first
    // progress step.
    RunHeldAt(
        *w, [](const SearchStep& s) { return s.kind == SearchStep::Progress; },
        [&] {
            EXPECT_FALSE(item->isEnabled());
            checked = true;
        },
        [&] { item->trigger(); });
    EXPECT_TRUE(checked);
    EXPECT_TRUE(item->isEnabled());
    Parts(*w).ToolButton1->click(); // "Liste löschen"
    EXPECT_FALSE(item->isEnabled());
    // No file matches this pattern, so the search ends with no hits.
    Parts(*w).suiEdit1->setText(QStringLiteral("*.gibtsnicht"));
    Search(*w);
    EXPECT_FALSE(item->isEnabled());
}

// Cancelling a refine during the content scan leaves the earlier rows, store, caption and enabled
// state as they were, and a status message says so.
TEST_F(Refine, CancelLeavesTheOldList)
{
    tree.write("klein.txt", "Nadel");
    tree.write("auch.txt", "keine");
    // A 64 MiB sparse file with "Nadel" 5 bytes before its end makes the content scan poll more
    // than once inside this one file.
    WriteSparseFile(tree / "gross.bin", 64 << 20, (64 << 20) - 5, "Nadel");
    auto w = Open();
    SearchAllByNameDescending(*w);
    const Strings before = Rows(*w);
    ASSERT_EQ(before, (Strings{"klein.txt", "gross.bin", "auch.txt"}));
    const QString caption = Parts(*w).suiPanel1->caption();

    Parts(*w).suiEdit2->setText(QStringLiteral("Nadel"));
    int polls = 0;
    RunHeldAt(
        *w, [&](const SearchStep& s) { return s.kind == SearchStep::ContentPoll && ++polls == 2; },
        [&] {
            TFormProgress* dialog = w->Search().ProgressDlg();
            ASSERT_NE(dialog, nullptr);
            EXPECT_FALSE(w->isEnabled());
            // The progress dialog's Button1 cancels the refine.
            QTest::mouseClick(dialog->Button1, Qt::LeftButton);
        },
        [&] { RefineItem(*w)->trigger(); });
    EXPECT_EQ(polls, 2) << "the scan stopped inside the large file";
    EXPECT_EQ(Rows(*w), before);
    // The store still holds the three files and is not marked as text-searched.
    EXPECT_EQ(w->Store()->Count(), 3);
    EXPECT_FALSE(w->Store()->TextSearched());
    EXPECT_EQ(Parts(*w).suiPanel1->caption(), caption);
    EXPECT_EQ(Parts(*w).sb1->currentMessage(), QStringLiteral("Suche in den Ergebnissen abgebrochen, die Liste ist unverändert."));
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(messages.empty());

    // Not cancelled, the same refine keeps the two with the text.
    RefineItem(*w)->trigger();
    EXPECT_EQ(Rows(*w), (Strings{"klein.txt", "gross.bin"}));
}

} // namespace vorlix::test
