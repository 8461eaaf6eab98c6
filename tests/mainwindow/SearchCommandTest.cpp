/*
 * Drives the real main window end to end against files written into a temporary tree, through the
 * fixture's Open, Search, SearchHeldAt and Hits helpers. Each test sets the criteria controls it
 * reaches through Parts, clicks the search button, and compares the sorted relative hit paths, the
 * list model, captions or collected messages with expected values. The held-walk tests stop the
 * walk at a chosen SearchStep on its own thread and act on the window's thread meanwhile; this is
 * how the progress dialog, cancelling and closing during a run are observed. Message boxes raised
 * during a run are answered by the fixture's hook and recorded in messages.
 */
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStatusBar>

#include "SearchWindow.h"
#include "mainwindow/RollUpPanel.h"
#include "mainwindow/TFormProgress.h"
#include "platform/FileAttributes.h"
#include "platform/MountPoints.h"

namespace fs = std::filesystem;

// Inside the test namespace the fixture's name hides the class of the same name.
namespace vorlix::test {

using Strings = std::vector<std::string>;

namespace {

// Adds file-building and ticking helpers to the window fixture; each test gets a fresh tree, home
// and message list from it.
class SearchCommand : public SearchWindow {
protected:
    // A sparse file: its size costs no disk.
    std::string Sparse(const std::string& rel, off_t size, const std::string& tail = {})
    {
        // tree.write creates the file first because the open below has no O_CREAT and would fail
        // on a missing path.
        const std::string path = tree.write(rel);
        const int fd = ::open(path.c_str(), O_WRONLY);
        EXPECT_GE(fd, 0);
        // Extending with ftruncate gives the file its full length without writing the bytes, so
        // size criteria see the whole size.
        EXPECT_EQ(::ftruncate(fd, size), 0);
        if (!tail.empty()) {
            // The tail ends exactly at the last byte: for 64 << 20 bytes and the 5-byte "Nadel" it
            // is written at offset 67108859.
            EXPECT_EQ(::pwrite(fd, tail.data(), tail.size(), size - static_cast<off_t>(tail.size())),
                      static_cast<ssize_t>(tail.size()));
        }
        ::close(fd);
        return path;
    }
    static void Tick(QListWidget* list, const QString& text)
    {
        // Exactly one item must carry the text, or the tick would be ambiguous; the ASSERT leaves
        // only this helper, not the test.
        const auto found = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        found[0]->setCheckState(Qt::Checked);
    }
    // Folders with one file each, so the walk makes many progress calls.
    void ManyFolders(int count)
    {
        // With i from 0 the folders are d100, d101, and so on, each with one one-byte file
        // f<i>.txt, so a search for everything gives count hits.
        for (int i = 0; i < count; ++i)
            tree.write("d" + std::to_string(100 + i) + "/f" + std::to_string(i) + ".txt", "x");
    }
};

} // namespace

// One window runs every case in turn, so each case sets all four controls it depends on; an edit
// showing its prompt and an empty edit both mean no restriction.
TEST_F(SearchCommand, NamesExclusionsCaseAndHiddenEntries)
{
    tree.write("a.txt");
    tree.write("B.TXT");
    tree.write("bild.png");
    tree.write("sub/brief.txt");
    tree.write(".versteckt.txt");
    tree.write(".ordner/innen.txt");
    const struct {
        const char* name;
        const char* names;   // nullptr: the edit shows its prompt
        const char* exclude; // nullptr: the edit shows its prompt
        bool caseSensitive;
        bool hidden;
        // Sorted relative paths, as Hits returns them; byte order puts dot names and upper case
        // before lower case.
        Strings hits;
    } cases[] = {
        {"prompt searches everything", nullptr, nullptr, false, false, {"B.TXT", "a.txt", "bild.png", "sub/brief.txt"}},
        {"empty edits as well", "", "", false, false, {"B.TXT", "a.txt", "bild.png", "sub/brief.txt"}},
        {"pattern", "*.txt", nullptr, false, false, {"B.TXT", "a.txt", "sub/brief.txt"}},
        {"pattern and exclusion", "*.txt", "b*", false, false, {"a.txt"}},
        {"case rule for names", "*.TXT", nullptr, true, false, {"B.TXT"}},
        {"two patterns", "a*;*.png", nullptr, false, false, {"a.txt", "bild.png"}},
        {"hidden box", "*.txt", nullptr, false, true,
         {".ordner/innen.txt", ".versteckt.txt", "B.TXT", "a.txt", "sub/brief.txt"}},
    };
    auto w = Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Putting the prompt text back, rather than clearing the edit, restores the state a
        // freshly opened window has.
        Parts(*w).suiEdit1->setText(c.names ? QString::fromUtf8(c.names) : CriteriaPanel::PromptOf(Parts(*w).suiEdit1));
        Parts(*w).suiEdit3->setText(c.exclude ? QString::fromUtf8(c.exclude) : CriteriaPanel::PromptOf(Parts(*w).suiEdit3));
        Parts(*w).cbCase->setChecked(c.caseSensitive);
        Parts(*w).cbHidden->setChecked(c.hidden);
        Search(*w);
        // Exclusion matches the name alone: with "b*" both B.TXT and sub/brief.txt drop out,
        // leaving a.txt.
        EXPECT_EQ(Hits(*w), c.hits);
    }
    // Every case has at least one hit, so no run may raise a message box.
    EXPECT_TRUE(messages.empty());
}

TEST_F(SearchCommand, TextInFilesWithBothCaseRules)
{
    tree.write("klein.txt", "so ein ärger heute");
    tree.write("gross.txt", "SO EIN ÄRGER HEUTE");
    tree.write("gemischt.txt", "So ein Ärger heute");
    tree.write("anders.txt", "so ein aerger heute");
    auto w = Open();
    Parts(*w).suiEdit2->setText(QStringLiteral("ärger"));
    Parts(*w).cbCasePattern->setChecked(false);
    Search(*w);
    // Without the case rule the umlaut is folded as well, Ä matching ä, while the spelled-out
    // aerger is never a match.
    EXPECT_EQ(Hits(*w), (Strings{"gemischt.txt", "gross.txt", "klein.txt"}));
    Parts(*w).cbCasePattern->setChecked(true);
    Search(*w);
    EXPECT_EQ(Hits(*w), (Strings{"klein.txt"}));
    // The prompt of the text edit is no text to look for.
    Parts(*w).suiEdit2->setText(CriteriaPanel::PromptOf(Parts(*w).suiEdit2));
    Search(*w);
    // The name edit still shows its prompt, so with no text to look for all four files are hits.
    EXPECT_EQ(Hits(*w).size(), 4u);
}

TEST_F(SearchCommand, SizePanelInKilobytesAboveTheOld32BitLimit)
{
    tree.write("leer.bin");
    tree.write("k10.bin", std::string(10240, 'x'));
    tree.write("k10plus.bin", std::string(10241, 'x'));
    tree.write("k20.bin", std::string(20480, 'x'));
    // 3,000,000 KiB and a little more: past what 32-bit byte bounds could hold.
    Sparse("riesig.bin", 3000000LL * 1024 + 1);
    // min and max are the spin box values in KiB; a max of 0 means no upper bound, a min of 0 no
    // lower one.
    const struct {
        const char* name;
        bool open;
        int min, max;
        // Bounds are multiplied by 1024 and both are inclusive: 10 KiB is 10240 bytes, so k10.bin
        // passes a max of 10 while k10plus.bin at 10241 does not, and with 1 to 3000000 riesig.bin
        // at 3072000001 bytes misses the upper bound by one byte.
        Strings hits;
    } cases[] = {
        {"rolled up: no limit, whatever the edits", false, 50, 5, {"k10.bin", "k10plus.bin", "k20.bin", "leer.bin", "riesig.bin"}},
        {"open with 0 and 0: no limit", true, 0, 0, {"k10.bin", "k10plus.bin", "k20.bin", "leer.bin", "riesig.bin"}},
        {"10 and 0: lower bound only", true, 10, 0, {"k10.bin", "k10plus.bin", "k20.bin", "riesig.bin"}},
        {"0 and 10: upper bound, inclusive", true, 0, 10, {"k10.bin", "leer.bin"}},
        {"11 and 20", true, 11, 20, {"k20.bin"}},
        {"above 2097151 kb", true, 3000000, 0, {"riesig.bin"}},
        {"upper bound above 2097151 kb", true, 1, 3000000, {"k10.bin", "k10plus.bin", "k20.bin"}},
    };
    auto w = Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rolling the size panel up switches the size criteria off, so the spin box values of the
        // first case are ignored.
        Parts(*w).suiPanel3->setRolled(!c.open);
        Parts(*w).edMinSize->setValue(c.min);
        Parts(*w).edMaxSize->setValue(c.max);
        Search(*w);
        EXPECT_EQ(Hits(*w), c.hits);
    }
}

TEST_F(SearchCommand, AttributePanelWalksHiddenEntriesWithoutTheHiddenBox)
{
    tree.write(".punkt");
    tree.write(".ordner/.auch");
    tree.write(".ordner/sichtbar");
    tree.write("normal");
    const std::string locked = tree.write("schreibgeschuetzt");
    // Removing every write bit is what makes this file count as read-only for the second filter.
    fs::permissions(locked, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    auto w = Open();
    Parts(*w).cbHidden->setChecked(false);
    Parts(*w).suiPanel4->setRolled(false);
    Tick(Parts(*w).suiCheckGroup1, QStringLiteral("Versteckt"));
    Search(*w);
    // .ordner/sichtbar is walked but is no hit: the hidden folder is entered, yet only entries
    // that are hidden themselves match.
    EXPECT_EQ(Hits(*w), (Strings{".ordner/.auch", ".punkt"}));

    // The item ticked above is cleared by its index, 1, so the next run filters on the read-only
    // tick alone.
    Parts(*w).suiCheckGroup1->item(1)->setCheckState(Qt::Unchecked);
    Tick(Parts(*w).suiCheckGroup1, QStringLiteral("Schreibgeschützt"));
    Search(*w);
    EXPECT_EQ(Hits(*w), (Strings{"schreibgeschuetzt"}));

    // Rolled up, the ticks count for nothing.
    Parts(*w).suiPanel4->setRolled(true);
    Search(*w);
    // Rolled up and with the hidden box off, the dot entries drop out again and every visible file
    // is a hit.
    EXPECT_EQ(Hits(*w), (Strings{"normal", "schreibgeschuetzt"}));
}

TEST_F(SearchCommand, CriteriaRecordAsTheControlsFillIt)
{
    const std::string folder = tree.mkdir("start");
    auto w = Open();
    Parts(*w).suiEdit1->setText(CriteriaPanel::PromptOf(Parts(*w).suiEdit1));
    Parts(*w).suiEdit3->setText(CriteriaPanel::PromptOf(Parts(*w).suiEdit3));
    Parts(*w).suiEdit2->setText(CriteriaPanel::PromptOf(Parts(*w).suiEdit2));

    // Folder mode: the tree's folder; with nothing selected there, the root.
    Parts(*w).JamShellTree1->setCurrentIndex({});
    EXPECT_EQ(w->FillCriteria().Folders, (Strings{"/"}));
    Parts(*w).JamShellTree1->SetSelectedFolder(folder);
    myFFRecr c = w->FillCriteria();
    EXPECT_EQ(c.Folders, (Strings{folder}));
    // An edit that shows its prompt counts as empty.
    EXPECT_EQ(c.IncludeMasks, "*");
    EXPECT_EQ(c.ExcludeMasks, "");
    EXPECT_EQ(c.FindString, "");

    // Drive mode: the ticked mount points in list order, "/" when none is ticked.
    Parts(*w).suiPanel5->setRolled(false);
    EXPECT_EQ(w->FillCriteria().Folders, (Strings{"/"}));
    const Strings mounts = MountPoints();
    ASSERT_FALSE(mounts.empty());
    // Ticking the last item before the first shows that the order comes from the list, not from
    // the order of ticks; with a single mount point both ticks land on item 0 and one folder is
    // expected.
    const int last = Parts(*w).suiCheckGroup2->count() - 1;
    Parts(*w).suiCheckGroup2->item(last)->setCheckState(Qt::Checked);
    Parts(*w).suiCheckGroup2->item(0)->setCheckState(Qt::Checked);
    Strings ticked{mounts.front()};
    if (last > 0)
        ticked.push_back(mounts.back());
    EXPECT_EQ(w->FillCriteria().Folders, ticked);
    Parts(*w).suiPanel5->setRolled(true);

    Parts(*w).suiEdit1->setText(QStringLiteral("*.cpp;*.h"));
    Parts(*w).suiEdit3->setText(QStringLiteral("moc_*"));
    Parts(*w).suiEdit2->setText(QStringLiteral("Grüße"));
    Parts(*w).cbCase->setChecked(true);
    Parts(*w).cbCasePattern->setChecked(true);
    Parts(*w).cbDocuments->setChecked(true);
    Parts(*w).suiPanel3->setRolled(false);
    // 2097152 KiB times 1024 is 2147483648 bytes, one past the largest signed 32-bit value, so the
    // product must be held in 64 bits.
    Parts(*w).edMinSize->setValue(2097152);
    Parts(*w).edMaxSize->setValue(2147483647);
    Parts(*w).suiPanel4->setRolled(false);
    for (int i = 0; i < Parts(*w).suiCheckGroup1->count(); ++i)
        Parts(*w).suiCheckGroup1->item(i)->setCheckState(Qt::Checked);
    c = w->FillCriteria();
    EXPECT_EQ(c.IncludeMasks, "*.cpp;*.h");
    EXPECT_EQ(c.ExcludeMasks, "moc_*");
    EXPECT_EQ(c.FindString, "Grüße");
    EXPECT_TRUE(c.CmpCaseSensitive);
    EXPECT_TRUE(c.CmpPatternCase);
    EXPECT_TRUE(c.Documents);
    EXPECT_EQ(c.MinSize, 2147483648LL);
    EXPECT_EQ(c.MaxSize, 2147483647LL * 1024);
    // With every item ticked, Attributes is the OR of all the items' bits and FilesInclude is on.
    EXPECT_EQ(c.Attributes, 32u | 2u | 1u | 4u | 256u | 2048u);
    EXPECT_TRUE(c.FilesInclude);
    // Rolled up, the size and attribute panels switch their criteria off.
    Parts(*w).suiPanel3->setRolled(true);
    Parts(*w).suiPanel4->setRolled(true);
    c = w->FillCriteria();
    EXPECT_EQ(c.MinSize, 0);
    EXPECT_EQ(c.MaxSize, kNoMaxSize);
    EXPECT_EQ(c.Attributes, 0u);
    EXPECT_FALSE(c.FilesInclude);
    Parts(*w).suiPanel4->setRolled(false);

    // The hidden rule: the box, or the hidden or system item.
    const struct {
        int item; // -1: none ticked
        bool box;
        bool doHidden;
    } hidden[] = {{-1, false, false}, {-1, true, true}, {0, false, false}, {1, false, true},
                  {2, false, false},  {3, false, true}, {4, false, false}, {5, false, false}};
    for (const auto& h : hidden) {
        for (int i = 0; i < Parts(*w).suiCheckGroup1->count(); ++i)
            Parts(*w).suiCheckGroup1->item(i)->setCheckState(i == h.item ? Qt::Checked : Qt::Unchecked);
        Parts(*w).cbHidden->setChecked(h.box);
        c = w->FillCriteria();
        EXPECT_EQ(c.DoHidden, h.doHidden) << h.item << " " << h.box;
        EXPECT_EQ(c.FilesInclude, h.item >= 0) << h.item;
    }
}

TEST_F(SearchCommand, SummaryGroupedCountFocusAndClearing)
{
    // Odd numbers go to eins and even ones to zwei, 617 files each.
    for (int i = 0; i < 1234; ++i)
        tree.write((i % 2 ? "eins/" : "zwei/") + std::to_string(i) + ".dat");
    tree.write("eins/tief/nicht.txt");
    auto w = Open();
    Parts(*w).suiEdit1->setText(QStringLiteral("*.dat"));
    Search(*w);
    EXPECT_EQ(w->Store()->Count(), 1234);
    EXPECT_EQ(Parts(*w).lv1Model->rowCount(), 1234);
    // The count in the caption is written with a dot as thousands separator.
    EXPECT_EQ(Parts(*w).lv1Model->ColumnCaption(0), QStringLiteral("Datei (1.234 Treffer)"));
    // The start folder and its three sub-folders; every file looked at.
    EXPECT_EQ(w->Store()->TotalFolders, 4);
    EXPECT_EQ(w->Store()->TotalFiles, 1235);
    // The search time varies, so only its form is checked: whole seconds, either decimal separator
    // and three decimals.
    const QRegularExpression summary(QStringLiteral("^4 Ordner und 1\\.235 Dateien durchsucht\\.  Suchzeit: \\d+[.,]\\d{3} s$"));
    EXPECT_TRUE(summary.match(Parts(*w).suiPanel1->caption()).hasMatch()) << Parts(*w).suiPanel1->caption().toStdString();
    EXPECT_EQ(w->focusWidget(), Parts(*w).lv1);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(w->Search().ProgressDlg(), nullptr);
    EXPECT_FALSE(w->Search().Busy());
    EXPECT_TRUE(messages.empty());

    // "Liste löschen" empties rows and hits; the captions stay.
    const QString caption = Parts(*w).suiPanel1->caption();
    // ToolButton1 is "Liste löschen"; it empties the store and the model but leaves the summary
    // and column captions as the last run set them.
    Parts(*w).ToolButton1->click();
    EXPECT_EQ(Parts(*w).lv1Model->rowCount(), 0);
    EXPECT_EQ(w->Store()->Count(), 0);
    EXPECT_EQ(Parts(*w).suiPanel1->caption(), caption);
    EXPECT_EQ(Parts(*w).lv1Model->ColumnCaption(0), QStringLiteral("Datei (1.234 Treffer)"));
}

TEST_F(SearchCommand, NoHitsSaysKeineTrefferAndLeavesTheFocus)
{
    tree.write("a.txt");
    auto w = Open();
    Parts(*w).suiEdit1->setText(QStringLiteral("*.gibtsnicht"));
    Parts(*w).suiEdit1->setFocus();
    Search(*w);
    // A run without hits reports through a message box, and the list keeps no focus of its own.
    EXPECT_EQ(messages, (std::vector<QString>{QStringLiteral("Keine Treffer")}));
    EXPECT_EQ(Parts(*w).lv1Model->rowCount(), 0);
    EXPECT_EQ(Parts(*w).lv1Model->ColumnCaption(0), QStringLiteral("Datei (0 Treffer)"));
    EXPECT_NE(w->focusWidget(), Parts(*w).lv1);
    // One folder, the start folder, and the single file a.txt were looked at.
    EXPECT_TRUE(Parts(*w).suiPanel1->caption().startsWith(QStringLiteral("1 Ordner und 1 Dateien durchsucht.  Suchzeit: ")));
}

TEST_F(SearchCommand, ProgressDialogWhileTheRunGoesOn)
{
    ManyFolders(40);
    auto w = Open();
    QPointer<TFormProgress> dialog;
    Tmfs* store = nullptr;
    bool checked = false;
    // Holding after the 35th progress step leaves the walk mid-run with the dialog up and the
    // window disabled.
    SearchHeldAt(*w, [](const SearchStep& s) { return s.kind == SearchStep::Progress && s.ticks >= 35; }, [&] {
        dialog = w->Search().ProgressDlg();
        store = w->Store();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(dialog->isEnabled());
        EXPECT_TRUE(dialog->Button1->isEnabled());
        EXPECT_FALSE(w->isEnabled());
        EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral(" Vorlix Dateisuche"));
        EXPECT_EQ(dialog->size(), QSize(376, 210));
        EXPECT_EQ(dialog->Label6->text(), QStringLiteral("Dateien werden gesucht"));
        EXPECT_EQ(dialog->Label3->text(), QStringLiteral("Ordner werden durchsucht"));
        EXPECT_EQ(dialog->Label5->text(), QStringLiteral("Treffer"));
        EXPECT_TRUE(dialog->Label1->isEnabled());
        // Written at a steady rate from what the walk last reported: a folder of the
        // walk and the hits as they stood.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->Label1->text().startsWith(QString::fromStdString(tree.path())); }))
            << dialog->Label1->text().toStdString();
        EXPECT_TRUE(dialog->Label1->text().endsWith(QLatin1Char('/')));
        bool number = false;
        const int shown = dialog->Label4->text().toInt(&number);
        EXPECT_TRUE(number) << dialog->Label4->text().toStdString();
        // The shown number can lag behind the store, since it is copied from what the walk last
        // reported.
        EXPECT_LE(shown, w->Store()->Count());
        // A second start meanwhile does nothing.
        EXPECT_TRUE(w->Search().Busy());
        // While Busy, a second click must neither open a new dialog nor swap the store.
        w->suiButton1Click();
        EXPECT_EQ(w->Search().ProgressDlg(), dialog.data());
        EXPECT_EQ(w->Store(), store);
        checked = true;
    });
    EXPECT_TRUE(checked);
    // QPointer turns null once the dialog object is deleted, which proves it is freed rather than
    // hidden.
    EXPECT_TRUE(dialog.isNull()) << "the dialog is freed after the run";
    EXPECT_EQ(w->Store(), store);
    EXPECT_EQ(w->Store()->Count(), 40);
    EXPECT_TRUE(w->isEnabled());
}

TEST_F(SearchCommand, CancellingKeepsTheHitsFoundSoFar)
{
    ManyFolders(60);
    const struct {
        const char* name;
        std::function<void(TFormProgress&)> cancel;
    } ways[] = {
        {"button", [](TFormProgress& d) { QTest::mouseClick(d.Button1, Qt::LeftButton); }},
        {"close box or Alt+F4", [](TFormProgress& d) { d.close(); }},
        {"Escape", [](TFormProgress& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
    };
    auto w = Open();
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        int ticksAtCancel = 0;
        // The start folder's 62 entries come first; then two per sub-folder.
        SearchHeldAt(*w, [](const SearchStep& s) { return s.kind == SearchStep::Progress && s.ticks == 62 + 2 * 10; }, [&] {
            TFormProgress& d = *w->Search().ProgressDlg();
            way.cancel(d);
            EXPECT_TRUE(d.Cancelled);
            EXPECT_TRUE(d.isVisible()) << "the dialog stays until the run has returned";
            // Answered at once, while the walk is still held.
            EXPECT_FALSE(d.Button1->isEnabled());
            EXPECT_EQ(d.Label6->text(), QStringLiteral("Suche wird abgebrochen …"));
            ticksAtCancel = w->Search().ProgressTicks();
        });
        ASSERT_GT(ticksAtCancel, 0);
        // The cancel is seen at the next check: the run ends at once.
        EXPECT_LE(w->Search().ProgressTicks(), ticksAtCancel + 1);
        // About ten sub-folders were done at the hold, each with one hit; the range allows for
        // where in a folder the hold fell.
        EXPECT_GE(w->Store()->Count(), 9);
        EXPECT_LT(w->Store()->Count(), 15);
        EXPECT_EQ(Parts(*w).lv1Model->rowCount(), w->Store()->Count());
        // Every file looked at matches the empty criteria, so files looked at and hits are equal.
        EXPECT_EQ(w->Store()->TotalFiles, w->Store()->Count());
        // 61 is the start folder plus all 60 sub-folders it lists, although the walk entered only
        // some of them.
        EXPECT_TRUE(Parts(*w).suiPanel1->caption().startsWith(QStringLiteral("61 Ordner und %1 Dateien durchsucht.  Suchzeit: ")
                                                            .arg(w->Store()->TotalFiles)))
            << Parts(*w).suiPanel1->caption().toStdString();
        EXPECT_EQ(w->Search().ProgressDlg(), nullptr);
        EXPECT_TRUE(w->isEnabled());
        // What was found, and that the list is not the whole answer.
        EXPECT_EQ(Parts(*w).sb1->currentMessage(),
                  QStringLiteral("Suche abgebrochen: %1 Treffer bis dahin").arg(w->Store()->Count()));
        auto* incomplete = Parts(*w).sb1->findChild<QLabel*>(QStringLiteral("sbIncomplete"));
        ASSERT_NE(incomplete, nullptr);
        EXPECT_TRUE(incomplete->isVisible());
        EXPECT_EQ(incomplete->text(), QStringLiteral("Liste unvollständig: Suche abgebrochen"));
    }
    // A cancelled run with hits reports only in the status bar, so none of the three ways brought
    // up a message box.
    EXPECT_TRUE(messages.empty());

    // A search that runs to its end takes the mark away.
    Search(*w);
    EXPECT_EQ(w->Store()->Count(), 60);
    auto* incomplete = Parts(*w).sb1->findChild<QLabel*>(QStringLiteral("sbIncomplete"));
    EXPECT_FALSE(incomplete->isVisible());

    // So does emptying the list: an empty list is no part of an answer.
    SearchHeldAt(*w, [](const SearchStep& s) { return s.kind == SearchStep::Progress && s.ticks == 62 + 2 * 10; },
                 [&] { ways[0].cancel(*w->Search().ProgressDlg()); });
    // The cancel by button left the mark shown, which the clearing below must hide.
    ASSERT_TRUE(incomplete->isVisible());
    QTest::mouseClick(Parts(*w).ToolButton1, Qt::LeftButton);
    EXPECT_EQ(Parts(*w).lv1Model->rowCount(), 0);
    EXPECT_FALSE(incomplete->isVisible());
}

TEST_F(SearchCommand, CancelTakesEffectInsideOneBigFile)
{
    // 64 MiB of zeros with the text at the very end; the file is read in steps.
    Sparse("gross.bin", 64 << 20, "Nadel");
    auto w = Open();
    Parts(*w).suiEdit2->setText(QStringLiteral("Nadel"));
    // A full run first proves the text at the end of the file is found when nothing stops the
    // scan.
    Search(*w);
    ASSERT_EQ(Hits(*w), (Strings{"gross.bin"}));

    // "." and ".." are the only progress calls; the content polls come from the scan.
    int polls = 0;
    // The hook stops calling holdAt once it has held, so polls stays at 2 after the run.
    SearchHeldAt(*w, [&](const SearchStep& s) { return s.kind == SearchStep::ContentPoll && ++polls == 2; }, [&] {
        QTest::mouseClick(w->Search().ProgressDlg()->Button1, Qt::LeftButton);
    });
    EXPECT_EQ(polls, 2);
    EXPECT_EQ(w->Store()->Count(), 0) << "the scan stopped before the end of the file";
    // Not "Keine Treffer": the file was not searched to its end.
    EXPECT_EQ(messages, (std::vector<QString>{QStringLiteral("Suche abgebrochen: bis dahin keine Treffer")}));
}

TEST_F(SearchCommand, ClosingTheWindowDuringTheRunClosesItAfterwards)
{
    ManyFolders(30);
    auto w = Open();
    // Holding at the very first progress step ensures the close comes while the walk is running.
    SearchHeldAt(*w, [](const SearchStep& s) { return s.kind == SearchStep::Progress; }, [&] {
        w->close();
        // The close is put off, not refused: the window stays up until the run has returned.
        EXPECT_TRUE(w->isVisible());
    });
    EXPECT_TRUE(w->Store()->CancelSearch);
    EXPECT_LT(w->Store()->Count(), 30);
    // Waits up to 100 times 10 ms for the put-off close to take place.
    for (int i = 0; i < 100 && w->isVisible(); ++i)
        QTest::qWait(10);
    EXPECT_FALSE(w->isVisible());
    // Once closed, the window no longer holds a store.
    EXPECT_EQ(w->Store(), nullptr);
    EXPECT_TRUE(messages.empty());
}

} // namespace vorlix::test
