/*
 * Exercises the result list's popup actions from start to finish. It covers which items show and
 * when they are enabled, opening files with the default application or Markwerk, showing a file in
 * the file manager, properties, saving the list, and deleting through the trash. The fixture
 * records every message box text and answers questions with a settable reply. OpenWithActions
 * swaps in a RecordingFileManager that writes into log, and SearchSorted sorts the hits by name so
 * rows follow file names. Each test then selects rows, triggers actions, and checks messages,
 * store paths, the selection, trash folders and files on disk.
 */
#include <csignal>
#include <sys/mount.h>
#include <cstring>
#include <cerrno>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>

#include "DesktopHome.h"
#include "LoopStretch.h"
#include "RecordingFileManager.h"
#include "ScopedMount.h"
#include "SearchWindow.h"
#include "desktop/DesktopServices.h"
#include "desktop/FilePropertiesDialog.h"
#include "dialogs/SaveListDialog.h"
#include "mainwindow/FileRemoval.h"
#include "mainwindow/ListActions.h"
#include "mainwindow/TextBytes.h"
#include "platform/FileDetails.h"
#include "common/Formatting.h"
#include "search/myFFRecr.h"

namespace fs = std::filesystem;
using namespace vorlix;
using vorlix::test::Parts;
using vorlix::test::ReadWholeFile;
using Strings = std::vector<std::string>;

namespace {

// The first delete question, compared as a whole. Its lines are separated by carriage returns.
const QString kDeleteQuestion = QString::fromUtf8("Dateien können nicht immer in den Papierkorb\r"
                                                  "gelöscht werden, sind also ggf. nicht wieder\r"
                                                  "herzustellen!\r\r"
                                                  "Sollen die Dateien wirklich gelöscht werden?");

class ListActionsTest : public test::SearchWindow {
protected:
    void SetUp() override
    {
        // Questions get the answer set here; every text is remembered.
        MsgDialogHook = [this](TMsgBox& box) -> std::optional<uint16_t> {
            messages.push_back(box.text());
            // A box that has a Yes button counts as a question and gets answer; any other box
            // counts as a notice and gets mrOk. Tests that need a different answer for each
            // question replace this hook.
            return box.ButtonFor(mbYes) ? answer : uint16_t{mrOk};
        };
    }
    void TearDown() override
    {
        // The save-dialog hook often captures a test's local variables by reference. Clearing it
        // keeps it from outliving them.
        SaveListDialogHook = nullptr;
        SearchWindow::TearDown();
    }

    // fileManagerAnswers is passed to the RecordingFileManager. Passing false lets a test reach
    // the window's own fallbacks. actions points into the returned window and is valid only while
    // that window lives.
    std::unique_ptr<TfrmVorlix> OpenWithActions(bool fileManagerAnswers = true)
    {
        auto w = Open();
        actions = w->findChild<ListActions*>(QStringLiteral("ListActions"));
        EXPECT_NE(actions, nullptr);
        actions->Desktop().SetFileManager(std::make_unique<test::RecordingFileManager>(log, fileManagerAnswers));
        return w;
    }
    // The user's recording application opens text files.
    void RecorderForText()
    {
        // A desktop entry for the recorder program handles text/plain, and mimeapps.list makes it
        // the default. Text files therefore have a registered program, while files whose content
        // is not recognised as text have none.
        desk.WriteEntry(desk.DataHome(), "recorder.desktop", desk.Recorder() + " %f", "text/plain;");
        test::DesktopHome::WriteText(desk.ConfigHome() + "/mimeapps.list",
                                     "[Default Applications]\ntext/plain=recorder.desktop\n");
    }
    // Searches and sorts by name, so that rows follow the names.
    void SearchSorted(TfrmVorlix& w)
    {
        Search(w);
        Parts(w).lv1->iListView1ColumnClick(0);
        // Clicking a column header toggles the sort direction. A second click fixes descending
        // order, so rows always end up ascending by name, whatever the first click did.
        if (!Parts(w).lv1->LastSortAscending())
            Parts(w).lv1->iListView1ColumnClick(0);
    }
    static void Select(TfrmVorlix& w, const std::vector<int>& rows) { Parts(w).lv1->SelectRows(rows); }
    static std::vector<int> Selected(const TfrmVorlix& w) { return Parts(w).lv1->SelectedRowList(); }
    static Strings Paths(const TfrmVorlix& w)
    {
        Strings out;
        // Full paths in the store's row order, which is also the display order after SearchSorted.
        for (int row = 0; row < w.Store()->Count(); ++row)
            out.push_back(w.Store()->GetFullPath(row));
        return out;
    }
    // The popup as a right click opens it.
    static void OpenPopup(TfrmVorlix& w)
    {
        QWidget* viewport = Parts(w).lv1->viewport();
        // The event is sent synchronously at (5,5) inside the viewport. Item enabling is worked
        // out when the popup opens, so tests open it before reading isEnabled.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(viewport, &event);
        EXPECT_TRUE(Parts(w).lv1PopUp->isVisible());
    }
    static void ClickRow(TfrmVorlix& w, int row, bool twice = false)
    {
        ResultListView* lv = Parts(w).lv1;
        // A point 20 pixels in, at the vertical middle of the row, so the click lands on that row.
        const QPoint at(20, lv->rowViewportPosition(row) + lv->rowHeight(row) / 2);
        // A double click begins as a click.
        QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, at);
        if (twice)
            QTest::mouseDClick(lv->viewport(), Qt::LeftButton, {}, at);
    }

    // desk uses the same config and data folders as home, so desktop entries and trash folders
    // stay inside this test's home.
    test::DesktopHome desk{home.config(), home.data()};
    test::FileManagerLog log;
    ListActions* actions = nullptr;
    // By default every question is answered Yes; tests set mrNo to refuse.
    uint16_t answer = mrYes;
};

} // namespace

TEST_F(ListActionsTest, PopupItemsAndTheirEnablingRules)
{
    RecorderForText();
    tree.write("a.txt", "Text\n");
    tree.write("b.txt", "Text\n");
    // c.bin gets binary content so that no program is registered for it, unlike the text files.
    tree.write("c.bin", std::string("\x00\x01\x02\xff", 4));
    auto w = OpenWithActions();
    SearchSorted(*w);
    ASSERT_EQ(Parts(*w).lv1Model->rowCount(), 3);

    QStringList items;
    // Separators are written as "-", so the whole menu layout compares as one list.
    for (const QAction* a : Parts(*w).lv1PopUp->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, QString::fromUtf8("Alle markieren|-|Öffnen mit Standard-Anwendung|Öffnen mit Markwerk|Explorer|"
                                       "Datei Eigenschaften|-|Dateiliste speichern|Hex-Dump anzeigen|-|Dateien löschen")
                         .split('|'));
    // The Markwerk item only shows when a Markwerk program sits in the home's bin folder; the
    // Markwerk test copies one there.
    EXPECT_FALSE(Parts(*w).iLoadMarkwerk->isVisible()) << "no Markwerk beside the program";
    EXPECT_EQ(Parts(*w).iExplore->shortcut(), QKeySequence(Qt::Key_F3));

    // Open needs exactly one row whose type has a registered program. Properties needs exactly one
    // row. Delete needs at least one row.
    const struct {
        std::vector<int> rows;
        bool open, props, remove;
    } cases[] = {
        {{}, false, false, false},
        {{0}, true, true, true},  // a.txt: text has a registered program
        {{2}, false, true, true}, // c.bin: raw bytes have none
        {{0, 1}, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.rows));
        Select(*w, c.rows);
        OpenPopup(*w);
        EXPECT_EQ(Parts(*w).iOPenStd->isEnabled(), c.open);
        EXPECT_EQ(Parts(*w).iProp->isEnabled(), c.props);
        EXPECT_EQ(Parts(*w).iDeleteFile->isEnabled(), c.remove);
        // These four items stay enabled whatever is selected, even when nothing is.
        for (QAction* always : {Parts(*w).iMarkAll, Parts(*w).iExplore, Parts(*w).iExpList, Parts(*w).iHexDump})
            EXPECT_TRUE(always->isEnabled()) << always->objectName().toStdString();
        if (c.open) {
            // The hint shows in the window's status bar while the item is highlighted.
            Parts(*w).iOPenStd->hover();
            // The hint is the path of the program that would start.
            EXPECT_EQ(Parts(*w).sb1->currentMessage(), QString::fromStdString(desk.Recorder()));
        }
        // The popup is hidden so the next case reopens it and works out its enabling again.
        Parts(*w).lv1PopUp->hide();
    }

    Select(*w, {1});
    Parts(*w).iMarkAll->trigger();
    // Starting from a single selected row, mark-all selects every row.
    EXPECT_EQ(Selected(*w), (std::vector<int>{0, 1, 2}));
}

TEST_F(ListActionsTest, OpenWithTheDefaultApplicationByItemAndDoubleClick)
{
    RecorderForText();
    tree.write("a b.txt", "Text\n");
    tree.write("c.bin", std::string("\x00\x01\x02\xff", 4));
    auto w = OpenWithActions();
    SearchSorted(*w);
    // Sorted by name, "a b.txt" comes before "c.bin", so paths[0] is the text file.
    const Strings paths = Paths(*w);

    Select(*w, {0});
    Parts(*w).iOPenStd->trigger();
    // The recorder reports its arguments; the name with a space arrives as one argument.
    EXPECT_EQ(desk.NextStart(), Strings{paths[0]});
    ClickRow(*w, 0, true);
    EXPECT_EQ(desk.NextStart(), Strings{paths[0]});

    // Nothing registered, or not exactly one row: nothing starts.
    ClickRow(*w, 1, true);
    Select(*w, {0, 1});
    Parts(*w).iOPenStd->trigger();
    // NextStart waits 500 ms and sees no start, and no message is shown either.
    EXPECT_EQ(desk.NextStart(500), std::nullopt);
    EXPECT_TRUE(messages.empty());

    // A command line that would let a shell read the name as a command: nothing starts, and the user hears why.
    desk.WriteEntry(desk.DataHome(), "recorder.desktop", "sh -c \"" + desk.Recorder() + " '%f'\"", "text/plain;");
    Select(*w, {0});
    Parts(*w).iOPenStd->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Die Standard-Anwendung wird nicht gestartet: "))) << messages[0].toStdString();
    EXPECT_EQ(desk.NextStart(500), std::nullopt);
}

TEST_F(ListActionsTest, MarkwerkGetsTheFirstTwentyPathsEachAsOneArgument)
{
    home.dir().mkdir("bin");
    // The recorder is copied in as bin/Markwerk, so the item shows up and whatever starts it is
    // recorded.
    fs::copy_file(desk.Recorder(), home.dir() / "bin/Markwerk");
    for (int i = 0; i < 25; ++i)
        tree.write("Datei " + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt", "x");
    auto w = OpenWithActions();
    SearchSorted(*w);
    EXPECT_TRUE(Parts(*w).iLoadMarkwerk->isVisible());
    // The Markwerk item is enabled for one or more rows and disabled for none.
    for (const std::vector<int>& rows : {std::vector<int>{}, std::vector<int>{4}, std::vector<int>{1, 2}}) {
        Select(*w, rows);
        OpenPopup(*w);
        EXPECT_EQ(Parts(*w).iLoadMarkwerk->isEnabled(), !rows.empty()) << rows.size();
        Parts(*w).lv1PopUp->hide();
    }

    Parts(*w).iMarkAll->trigger();
    Parts(*w).iLoadMarkwerk->trigger();
    // With all 25 rows selected, one notice says at most 20 files open, and Markwerk gets the
    // first 20 in row order.
    EXPECT_EQ(messages, (std::vector<QString>{QString::fromUtf8("Es werden maximal 20 Dateien mit dem Editor geöffnet")}));
    Strings first20 = Paths(*w);
    first20.resize(20);
    EXPECT_EQ(desk.NextStart(), first20);

    messages.clear();
    // Two rows are under the limit: no notice, and both paths are passed in row order.
    Select(*w, {3, 24});
    Parts(*w).iLoadMarkwerk->trigger();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(desk.NextStart(), (Strings{Paths(*w)[3], Paths(*w)[24]}));
}

TEST_F(ListActionsTest, ExplorerShowsTheFirstSelectedFileAlsoByF3)
{
    for (const char* name : {"a.txt", "b c.txt", "d.txt"})
        tree.write(name, "x");
    auto w = OpenWithActions();
    SearchSorted(*w);
    // F3 reaches the list only when the window is active and the list has focus.
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    Parts(*w).lv1->setFocus();

    QTest::keyClick(Parts(*w).lv1, Qt::Key_F3);
    EXPECT_TRUE(log.shown.isEmpty()) << "no row, nothing";
    Select(*w, {2, 1});
    // Rows are passed as {2, 1}, yet the shown file is row 1, "b c.txt". "First" means lowest row,
    // and the space is percent-encoded in the file URI.
    QTest::keyClick(Parts(*w).lv1, Qt::Key_F3);
    Parts(*w).iExplore->trigger();
    const QString uri = QStringLiteral("file://") + QString::fromStdString(tree.path()) + QStringLiteral("/b%20c.txt");
    // Once by the F3 key and once by the menu item, the same URI each time.
    EXPECT_EQ(log.shown, (QStringList{uri, uri}));
}

TEST_F(ListActionsTest, PropertiesOfExactlyOneFile)
{
    tree.write("a.txt", "x");
    tree.write("b.txt", "yy");
    auto w = OpenWithActions(true);
    SearchSorted(*w);
    // With two rows selected, nothing is asked of the file manager.
    Select(*w, {0, 1});
    Parts(*w).iProp->trigger();
    EXPECT_TRUE(log.properties.isEmpty());
    Select(*w, {1});
    Parts(*w).iProp->trigger();
    EXPECT_EQ(log.properties, QStringList{QStringLiteral("file://") + QString::fromStdString(tree / "b.txt")});

    // Without a file manager the window's own properties show.
    actions->Desktop().SetFileManager(std::make_unique<test::RecordingFileManager>(log, false));
    Parts(*w).iProp->trigger();
    auto* dialog = w->findChild<FilePropertiesDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->findChild<QLabel*>("valueName")->text(), QStringLiteral("b.txt"));
    EXPECT_EQ(dialog->findChild<QLabel*>("valueSize")->text(), QStringLiteral("2 Bytes"));
    dialog->close();
}

TEST_F(ListActionsTest, SaveListWritesEveryRowInDisplayOrder)
{
    // d.txt sits in a subfolder, so the list also holds a hit found deeper in the tree.
    for (const char* name : {"e.txt", "unter/d.txt", "c.txt", "b.txt", "a.txt"})
        tree.write(name, "x");
    auto w = OpenWithActions();
    SearchSorted(*w);
    // The save dialog must open in this folder, under the test home.
    const std::string homeFolder = home.dir() / "home";
    int dialogs = 0;
    QString typed = QStringLiteral("liste");
    // Each time the dialog opens, the hook checks how it is set up. It then cancels if typed is
    // empty, or selects typed and accepts.
    SaveListDialogHook = [&](QFileDialog& d) {
        ++dialogs;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Dateiname angeben"));
        EXPECT_EQ(d.nameFilters(), QStringList{QStringLiteral("Textdateien (*.txt)")});
        EXPECT_EQ(d.defaultSuffix(), QStringLiteral("txt"));
        EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(d.directory().absolutePath(), QString::fromStdString(homeFolder));
        EXPECT_FALSE(d.testOption(QFileDialog::DontConfirmOverwrite));
        if (typed.isEmpty()) {
            d.reject();
            return;
        }
        d.selectFile(typed);
        static_cast<QDialog&>(d).accept(); // the dialog's own accept: default suffix and all
    };
    std::string expected;
    // The expected file holds every path on its own line, in display order.
    for (const std::string& p : Paths(*w))
        expected += p + "\n";

    // Two of five rows selected: all five are written, and the selection stays.
    Select(*w, {1, 3});
    Parts(*w).iExpList->trigger();
    // "liste" gets the default suffix and is saved in the start folder. A notice names the full
    // path, and the selection is left alone.
    EXPECT_EQ(ReadWholeFile(homeFolder + "/liste.txt"), expected);
    EXPECT_EQ(messages, std::vector<QString>{QString::fromStdString("Dateiliste gespeichert in: " + homeFolder + "/liste.txt")});
    EXPECT_EQ(Selected(*w), (std::vector<int>{1, 3}));

    // No row selected: all are selected first.
    Parts(*w).lv1->clearSelection();
    // An absolute path is typed this time. Because nothing was selected, every row ends up
    // selected.
    typed = QString::fromStdString(tree / "zwei.txt");
    Parts(*w).iExpList->trigger();
    EXPECT_EQ(ReadWholeFile(tree / "zwei.txt"), expected);
    EXPECT_EQ(Selected(*w), (std::vector<int>{0, 1, 2, 3, 4}));

    // Cancelled: nothing written, nothing said.
    messages.clear();
    typed.clear();
    Parts(*w).iExpList->trigger();
    EXPECT_TRUE(messages.empty());
    // Three dialogs so far: two saves and the cancelled one.
    EXPECT_EQ(dialogs, 3);

    // An empty list opens no dialog.
    Parts(*w).ToolButton1->click();
    Parts(*w).iExpList->trigger();
    EXPECT_EQ(dialogs, 3);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ListActionsTest, SaveListFailureKeepsTheOldFileAndLeavesNoPartOne)
{
    tree.write("a.txt", "x");
    tree.write("b.txt", "x");
    const std::string target = home.dir() / "ziel/alt.txt";
    // The target already holds an old list, which a failed save must leave whole.
    test::DesktopHome::WriteText(target, "alte Liste\n");
    auto w = OpenWithActions();
    SearchSorted(*w);
    QString chosen;
    SaveListDialogHook = [&](QFileDialog& d) {
        d.setOption(QFileDialog::DontConfirmOverwrite); // the system's question is not under test here
        d.selectFile(chosen);
        static_cast<QDialog&>(d).accept(); // the dialog's own accept: default suffix and all
    };
    const QString failed = QStringLiteral("Dateiliste konnte nicht gespeichert werden!");

    // A folder where no file can be made.
    chosen = QStringLiteral("/proc/vorlix-liste.txt");
    Parts(*w).iExpList->trigger();
    EXPECT_EQ(messages, std::vector<QString>{failed});

    // The disk runs out half-way (a file size limit): the old list stays whole.
    messages.clear();
    chosen = QString::fromStdString(target);
    // The file size limit is lowered to 8 bytes, and each path here is longer than that. Ignoring
    // SIGXFSZ makes the oversized write fail instead of ending the process. The limit and the
    // handler are restored right after the trigger.
    rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    const rlimit small{8, old.rlim_max};
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    Parts(*w).iExpList->trigger();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(messages, std::vector<QString>{failed});
    // The old list is unchanged, and the folder holds only alt.txt: no half-written file is left
    // beside it.
    EXPECT_EQ(ReadWholeFile(target), "alte Liste\n");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(home.dir() / "ziel"))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"alt.txt"});

    // With room, it replaces the old list.
    messages.clear();
    Parts(*w).iExpList->trigger();
    // With the limit restored, the same target is replaced by the two paths.
    EXPECT_EQ(ReadWholeFile(target), tree / "a.txt\n" + tree / "b.txt\n");
}

TEST_F(ListActionsTest, DeleteAsksThenMovesToTheTrashAndDropsTheHits)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        tree.write(name, "x");
    auto w = OpenWithActions();
    SearchSorted(*w);
    Select(*w, {0, 2});

    // Answered No: the store keeps all three hits, the selection stays, and the files stay on
    // disk.
    answer = mrNo;
    Parts(*w).iDeleteFile->trigger();
    EXPECT_EQ(messages, std::vector<QString>{kDeleteQuestion});
    EXPECT_EQ(w->Store()->Count(), 3);
    EXPECT_EQ(Selected(*w), (std::vector<int>{0, 2}));
    EXPECT_TRUE(PathExists(tree / "a.txt"));

    messages.clear();
    // Answered Yes: rows 0 and 2 move into the home trash's files folder. Their hits leave the
    // store, the caption shows 1 hit, and nothing stays selected.
    answer = mrYes;
    Parts(*w).iDeleteFile->trigger();
    EXPECT_EQ(messages, std::vector<QString>{kDeleteQuestion});
    EXPECT_EQ(Paths(*w), Strings{tree / "b.txt"});
    EXPECT_EQ(Parts(*w).lv1Model->rowCount(), 1);
    EXPECT_EQ(Parts(*w).lv1Model->ColumnCaption(0), QStringLiteral("Datei (1 Treffer)"));
    EXPECT_TRUE(Selected(*w).empty());
    for (const char* name : {"a.txt", "c.txt"}) {
        EXPECT_FALSE(PathExists(tree / name));
        EXPECT_EQ(ReadWholeFile(home.data() + "/Trash/files/" + name), "x");
    }
}

TEST_F(ListActionsTest, DeleteFailureKeepsAndSelectsTheHitsWhoseFilesStay)
{
    tree.write("a.txt", "x");
    tree.write("z.txt", "x");
    auto w = OpenWithActions();
    // A kernel file cannot go, by the trash or otherwise, whoever asks.
    myFFRecr criteria;
    criteria.Folders = {tree.path(), "/proc/sys/kernel"};
    criteria.IncludeMasks = "*.txt;hostname";
    auto store = std::make_unique<Tmfs>();
    store->RunSearch(criteria);
    w->AdoptStore(std::move(store));
    w->ShowResults("0,001");
    // The same sort as SearchSorted, so rows are ordered by full path.
    Parts(*w).lv1->iListView1ColumnClick(0);
    if (!Parts(*w).lv1->LastSortAscending())
        Parts(*w).lv1->iListView1ColumnClick(0);
    ASSERT_EQ(Paths(*w), (Strings{tree / "a.txt", "/proc/sys/kernel/hostname", tree / "z.txt"}));

    Parts(*w).iMarkAll->trigger();
    Parts(*w).iDeleteFile->trigger();
    // No folder of the kernel's lets a file go: not offered for deleting for good,
    // and one message says why it stays.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], kDeleteQuestion);
    EXPECT_EQ(messages[1], QStringLiteral("Diese Datei konnte nicht entfernt werden:\n\n/proc/sys/kernel/hostname: "
                                          "keine Berechtigung, im Ordner etwas zu ändern"));
    // Only the remaining hit stays, and it is selected; the deleted files are gone from disk.
    EXPECT_EQ(Paths(*w), Strings{"/proc/sys/kernel/hostname"});
    EXPECT_EQ(Selected(*w), std::vector<int>{0});
    EXPECT_EQ(Parts(*w).lv1Model->ColumnCaption(0), QStringLiteral("Datei (1 Treffer)"));
    EXPECT_FALSE(PathExists(tree / "a.txt"));
}

TEST_F(ListActionsTest, WhatTheTrashCannotTakeIsDeletedForGoodOnlyAfterASecondYes)
{
    // A plain file where the trash's info/ should be: the trash takes nothing.
    test::DesktopHome::WriteText(home.data() + "/Trash/info", "kein Ordner");
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        tree.write(name, "x");
    auto w = OpenWithActions();
    SearchSorted(*w);
    struct Question {
        QString text, details;
        bool noIsDefault = false;
    };
    std::vector<Question> questions;
    uint16_t second = mrNo;
    // The hook answers the first question Yes and the second with second. For each question it
    // records whether No is the default button.
    MsgDialogHook = [&](TMsgBox& box) -> std::optional<uint16_t> {
        messages.push_back(box.text());
        if (!box.ButtonFor(mbYes))
            return uint16_t{mrOk};
        questions.push_back({box.text(), box.detailedText(), box.defaultButton() == box.ButtonFor(mbNo)});
        return questions.size() == 1 ? uint16_t{mrYes} : second;
    };
    // The reason text that follows each refused path.
    const QString reason = QStringLiteral(": kein nutzbarer Papierkorb auf diesem Dateisystem");

    Select(*w, {0, 2});
    Parts(*w).iDeleteFile->trigger();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_TRUE(questions[0].noIsDefault);
    // The second question lists each refused file as ShownText followed by the reason, one per
    // line.
    EXPECT_EQ(questions[1].text, QStringLiteral("Diese 2 Dateien können nicht in den Papierkorb: endgültig löschen?\n\n")
                                     + ShownText(tree / "a.txt") + reason + QStringLiteral("\n") + ShownText(tree / "c.txt")
                                     + reason);
    EXPECT_TRUE(questions[1].noIsDefault);
    // "Nein": the files and their hits stay, marked, and the window says how many.
    EXPECT_EQ(messages.back(), QStringLiteral("2 Dateien wurden nicht gelöscht."));
    EXPECT_EQ(ReadWholeFile(tree / "a.txt"), "x");
    EXPECT_EQ(ReadWholeFile(tree / "c.txt"), "x");
    EXPECT_EQ(Paths(*w), (Strings{tree / "a.txt", tree / "b.txt", tree / "c.txt"}));
    EXPECT_EQ(Selected(*w), (std::vector<int>{0, 2}));

    // "Ja": gone for good, and their hits leave the list.
    questions.clear();
    messages.clear();
    second = mrYes;
    Parts(*w).iDeleteFile->trigger();
    ASSERT_EQ(questions.size(), 2u);
    // After Yes there is no closing notice; the two messages are the two questions.
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_FALSE(PathExists(tree / "a.txt"));
    EXPECT_FALSE(PathExists(tree / "c.txt"));
    EXPECT_EQ(Paths(*w), Strings{tree / "b.txt"});
    EXPECT_EQ(Parts(*w).lv1Model->ColumnCaption(0), QStringLiteral("Datei (1 Treffer)"));
}

TEST_F(ListActionsTest, ManyRefusedFilesAreListedInFullInTheDetails)
{
    test::DesktopHome::WriteText(home.data() + "/Trash/info", "kein Ordner");
    // Names f10 to f21 share the same length, so sorting by name follows the numbers.
    for (int i = 0; i < 12; ++i)
        tree.write("f" + std::to_string(10 + i), "x");
    auto w = OpenWithActions();
    SearchSorted(*w);
    QString text, details;
    MsgDialogHook = [&](TMsgBox& box) -> std::optional<uint16_t> {
        // Only the refused-files question gets No, so nothing is deleted and all 12 hits stay.
        if (box.text().startsWith(QStringLiteral("Diese "))) {
            text = box.text();
            details = box.detailedText();
            return uint16_t{mrNo};
        }
        return box.ButtonFor(mbYes) ? uint16_t{mrYes} : uint16_t{mrOk};
    };
    Parts(*w).iMarkAll->trigger();
    Parts(*w).iDeleteFile->trigger();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Diese 12 Dateien können nicht in den Papierkorb")));
    // The question lists the first ten, f10 to f19, leaves out f20 and f21, and ends by counting
    // the 2 it left out. The details hold all 12 reasons.
    EXPECT_TRUE(text.contains(ShownText(tree / "f19"))) << text.toStdString();
    EXPECT_FALSE(text.contains(ShownText(tree / "f20"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("… und 2 weitere (siehe Details)"))) << text.toStdString();
    EXPECT_EQ(details.count(QStringLiteral("kein nutzbarer Papierkorb")), 12);
    EXPECT_TRUE(details.contains(ShownText(tree / "f21")));
    EXPECT_EQ(w->Store()->Count(), 12);
}

TEST_F(ListActionsTest, ANameTooLongForTheTrashsInfoFileStillGoesToTheTrash)
{
    // A 250-character name. Adding ".trashinfo" (10 characters) gives 260, over the usual 255-byte
    // limit for a file name.
    std::string name(246, 'n');
    name += ".txt";
    tree.write(name, "lang");
    auto w = OpenWithActions();
    Search(*w);
    Parts(*w).iMarkAll->trigger();
    Parts(*w).iDeleteFile->trigger();
    EXPECT_EQ(messages, std::vector<QString>{kDeleteQuestion});
    EXPECT_EQ(w->Store()->Count(), 0);
    EXPECT_FALSE(PathExists(tree / name));
    // The trash holds exactly one file, under whatever name it was given, and that file has the
    // original content.
    const std::set<std::string> trashed = test::NamesIn(home.data() + "/Trash/files");
    ASSERT_EQ(trashed.size(), 1u);
    EXPECT_EQ(ReadWholeFile(home.data() + "/Trash/files/" + *trashed.begin()), "lang");
}

TEST_F(ListActionsTest, HitsOnOtherMountsGoToTheTrashAtTheTopOfTheirMount)
{
    const std::string disk = home.dir().mkdir("disk");
    // A 1 MB tmpfs at home/disk, and a bind mount of home/quelle at tree/gebunden. Without the
    // right to mount, the test is skipped.
    const test::ScopedMount tmpfs(disk, "tmpfs", "tmpfs", 0, "size=1m");
    home.dir().write("quelle/b.txt", "b");
    const std::string bound = tree.mkdir("gebunden");
    const test::ScopedMount bind(bound, (home.dir() / "quelle").c_str(), nullptr, MS_BIND, nullptr);
    if (!tmpfs.Mounted() || !bind.Mounted())
        GTEST_SKIP() << "no mount may be made here: " << (tmpfs.Mounted() ? bind : tmpfs).Why();
    home.dir().write("disk/ordner/tief/a.txt", "a");
    // Through this link the search finds a.txt under the tree, though the file lives on the tmpfs.
    fs::create_symlink(disk + "/ordner", tree / "verweis");
    auto w = OpenWithActions();
    SearchSorted(*w);
    ASSERT_EQ(Paths(*w), (Strings{tree / "verweis/tief/a.txt", bound + "/b.txt"}));

    Parts(*w).iMarkAll->trigger();
    Parts(*w).iDeleteFile->trigger();
    EXPECT_EQ(messages, std::vector<QString>{kDeleteQuestion});
    EXPECT_EQ(w->Store()->Count(), 0);
    const std::string uid = std::to_string(::getuid());
    // Through the link: the tmpfs's own trash, the path from its top.
    const std::string diskTrash = disk + "/.Trash-" + uid;
    EXPECT_EQ(ReadWholeFile(diskTrash + "/files/a.txt"), "a");
    EXPECT_NE(ReadWholeFile(diskTrash + "/info/a.txt.trashinfo").find("\nPath=ordner/tief/a.txt\n"), std::string::npos);
    // Only the file moved; its folders stay in place.
    EXPECT_EQ(test::NamesIn(disk + "/ordner"), std::set<std::string>{"tief"});
    // The second mount of a folder on the home trash's device: its own top's trash.
    EXPECT_EQ(ReadWholeFile(bound + "/.Trash-" + uid + "/files/b.txt"), "b");
}

TEST_F(ListActionsTest, DeleteKeyInTheListWithAnyModifierAndNothingElseSeesIt)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        tree.write(name, "x");
    auto w = OpenWithActions();
    SearchSorted(*w);
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    int otherShortcut = 0;
    // A window-wide action with both Delete shortcuts counts its triggers. It must stay at 0,
    // which shows the list takes the key itself.
    QAction other(w.get());
    other.setShortcuts({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
    w->addAction(&other);
    QObject::connect(&other, &QAction::triggered, [&] { ++otherShortcut; });
    Parts(*w).lv1->setFocus();

    // No row: nothing asked, and the key goes nowhere else.
    QTest::keyClick(Parts(*w).lv1, Qt::Key_Delete);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(otherShortcut, 0);

    Select(*w, {1});
    // Shift+Delete also deletes the selected row after the question.
    QTest::keyClick(Parts(*w).lv1, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(messages, std::vector<QString>{kDeleteQuestion});
    EXPECT_EQ(Paths(*w), (Strings{tree / "a.txt", tree / "c.txt"}));
    EXPECT_EQ(otherShortcut, 0);

    // Also when the popup last disabled its item.
    Parts(*w).lv1->clearSelection();
    OpenPopup(*w);
    Parts(*w).lv1PopUp->hide();
    // Opening the popup with nothing selected disabled the item, yet the key below still deletes,
    // even with Ctrl and Alt held.
    ASSERT_FALSE(Parts(*w).iDeleteFile->isEnabled());
    Select(*w, {0});
    Parts(*w).lv1->setFocus();
    QTest::keyClick(Parts(*w).lv1, Qt::Key_Delete, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(Paths(*w), Strings{tree / "c.txt"});
}

// Both delete questions, as the user meets them: "Nein" has the focus, and
// Escape answers "Nein" and keeps the files.
TEST_F(ListActionsTest, TheDeleteQuestionsGiveTheFocusToNeinAndEscapeKeepsTheFiles)
{
    for (const char* name : {"a.txt", "b.txt"})
        tree.write(name, "x");
    auto w = OpenWithActions();
    SearchSorted(*w);
    // In the first pass the trash works. In the second it refuses, so the final delete question is
    // the second one asked.
    for (const bool trashRefuses : {false, true}) {
        SCOPED_TRACE(trashRefuses);
        // A plain file where the trash's info/ should be: the trash takes nothing.
        if (trashRefuses)
            test::DesktopHome::WriteText(home.data() + "/Trash/info", "kein Ordner");
        std::vector<QString> texts;
        std::vector<bool> focusOnNo;
        // Returning nullopt lets the real box run modally. The queued call then runs inside its
        // loop, records where the focus is, and presses Escape.
        MsgDialogHook = [&](TMsgBox& box) -> std::optional<uint16_t> {
            texts.push_back(box.text());
            if (!box.ButtonFor(mbYes))
                return uint16_t{mrOk}; // what the window says afterwards
            // "Ja" to the first question where the second is under test.
            if (trashRefuses && texts.size() == 1)
                return uint16_t{mrYes};
            // Clicking Yes where Escape fails makes that failure visible through the deleted
            // files.
            QTimer::singleShot(0, &box, [&box, &focusOnNo] {
                focusOnNo.push_back(box.focusWidget() == box.ButtonFor(mbNo));
                QTest::keyClick(&box, Qt::Key_Escape);
                if (box.isVisible())
                    box.ButtonFor(mbYes)->click(); // where Escape failed, the files go and the test says so
            });
            return std::nullopt;
        };
        Select(*w, {0, 1});
        Parts(*w).iDeleteFile->trigger();
        // Exactly one question per pass goes through the real box.
        ASSERT_EQ(focusOnNo.size(), 1u);
        EXPECT_TRUE(focusOnNo[0]);
        EXPECT_TRUE(texts[trashRefuses ? 1 : 0].contains(trashRefuses ? QStringLiteral("endgültig löschen?")
                                                                      : QStringLiteral("wirklich gelöscht")));
        EXPECT_EQ(ReadWholeFile(tree / "a.txt"), "x");
        EXPECT_EQ(ReadWholeFile(tree / "b.txt"), "x");
        // Escape kept both files and both hits.
        EXPECT_EQ(w->Store()->Count(), 2);
    }
}

// A file in a folder that cannot change (here a read-only mount) goes neither to
// the trash nor for good: no offer to delete it, and one message says why.
TEST_F(ListActionsTest, AFileInAReadOnlyFolderIsNotOfferedForDeletionAndOneMessageSaysWhy)
{
    const std::string disk = tree.mkdir("nurlesen");
    const test::ScopedMount tmpfs(disk, "tmpfs", "tmpfs", 0, "size=1m");
    if (!tmpfs.Mounted())
        GTEST_SKIP() << "no tmpfs may be mounted here: " << tmpfs.Why();
    const std::string locked = tree.write("nurlesen/fest.txt", "bleibt");
    // The tmpfs is remounted read-only after the file is written, so its folder cannot change.
    // Without the right to mount, the test is skipped.
    ASSERT_EQ(::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
    tree.write("frei.txt", "geht");
    auto w = OpenWithActions();
    SearchSorted(*w);
    ASSERT_EQ(Paths(*w), (Strings{locked, tree / "frei.txt"}));

    Parts(*w).iMarkAll->trigger();
    Parts(*w).iDeleteFile->trigger();
    // Only the first question is asked; no offer to delete for good follows. Then one notice gives
    // the read-only reason.
    EXPECT_EQ(messages, (std::vector<QString>{kDeleteQuestion,
                                              QStringLiteral("Diese Datei konnte nicht entfernt werden:\n\n")
                                                  + ShownText(locked)
                                                  + QStringLiteral(": der Ordner ist schreibgeschützt (Dateisystem nur "
                                                                   "zum Lesen eingehängt)")}));
    EXPECT_EQ(ReadWholeFile(locked), "bleibt");
    EXPECT_FALSE(PathExists(tree / "frei.txt"));
    // The locked file's hit stays and is selected; frei.txt has gone to the trash.
    EXPECT_EQ(Paths(*w), Strings{locked});
    EXPECT_EQ(Selected(*w), std::vector<int>{0});
}

TEST_F(ListActionsTest, CancelInTheProgressWindowKeepsWhatIsLeft)
{
    // 3000 files keep the removal going long enough for the progress window to show.
    for (int i = 0; i < 3000; ++i)
        tree.write("f" + std::to_string(i), "x");
    auto w = OpenWithActions();
    Search(*w);
    // A delay of 0 shows the progress window at once.
    actions->SetRemovalProgressDelay(0);
    QString title;
    QTimer canceller;
    canceller.setInterval(0);
    // Polled on every turn of the loop. It cancels once the first hit's file is gone, so some
    // files have moved and others remain.
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        auto* progress = w->findChild<QProgressDialog*>(QStringLiteral("FileRemovalProgress"));
        if (!progress || !progress->isVisible())
            return;
        title = progress->windowTitle();
        // Once something has gone, so that both kinds of hit are there.
        if (!PathExists(w->Store()->GetFullPath(0))) {
            progress->cancel();
            canceller.stop();
        }
    });
    canceller.start();
    Parts(*w).iMarkAll->trigger();
    Parts(*w).iDeleteFile->trigger();
    canceller.stop();

    EXPECT_EQ(title, QStringLiteral("Dateien entfernen"));
    int onDisk = 0;
    for (int i = 0; i < 3000; ++i)
        onDisk += PathExists(tree / ("f" + std::to_string(i))) ? 1 : 0;
    EXPECT_GT(onDisk, 0);
    EXPECT_LT(onDisk, 3000);
    // What went and what did not, in one sentence; nothing more is asked.
    EXPECT_EQ(messages, (std::vector<QString>{kDeleteQuestion,
                                              QStringLiteral("%1 von 3.000 Dateien in den Papierkorb verschoben; abgebrochen.")
                                                  .arg(QString::fromStdString(IntToGroupedStr(3000 - onDisk)))}));
    // The store keeps exactly the hits whose files remain, all of them selected. The caption shows
    // their count with grouped digits, as the message does.
    EXPECT_EQ(w->Store()->Count(), onDisk);
    for (const std::string& p : Paths(*w))
        EXPECT_TRUE(PathExists(p)) << p;
    std::vector<int> all(static_cast<size_t>(onDisk));
    for (int i = 0; i < onDisk; ++i)
        all[static_cast<size_t>(i)] = i;
    EXPECT_EQ(Selected(*w), all);
    EXPECT_EQ(Parts(*w).lv1Model->ColumnCaption(0), QString::fromStdString("Datei (" + IntToGroupedStr(onDisk) + " Treffer)"));
}

TEST_F(ListActionsTest, TheWindowGoesOnHandlingEventsWhileTenThousandFilesGoToTheTrash)
{
    Strings paths;
    for (int i = 0; i < 10000; ++i)
        paths.push_back(tree.write("f" + std::to_string(i), "x"));
    QWidget owner;
    // The style sets up each kind of widget when the first one is made (some 10 ms
    // here), long before a deletion in the window; and the progress window shows
    // only after a minute, as showing a window is painting, not the move's part.
    { QProgressDialog firstOfItsKind(&owner); }
    // FileRemoval runs directly with a 60 000 ms delay, so the progress window never shows during
    // the run.
    DesktopServices desktop{std::make_unique<test::RecordingFileManager>(log, true)};
    FileRemoval removal(desktop, &owner, 60000);
    // LoopStretch records the longest gap of the event loop while Run works. That gap must stay
    // within kLongestTurnMs.
    test::LoopStretch stretch;
    const RemovalOutcome outcome = removal.Run(paths);
    stretch.Stop();
    EXPECT_LE(stretch.LongestMs(), test::kLongestTurnMs);
    EXPECT_TRUE(outcome.AllGone);
    EXPECT_TRUE(outcome.Report.isEmpty()) << outcome.Report.toStdString();
    // All 10 000 files arrive in the home trash, and nothing is reported.
    EXPECT_EQ(test::NamesIn(home.data() + "/Trash/files").size(), paths.size());
}

TEST_F(ListActionsTest, NamesThatAreNotUtf8OrHoldNewlinesKeepTheirBytes)
{
    // Names holding raw bytes and a newline. Each file holds its own name, so its copy in the
    // trash can be matched to it.
    const Strings names{"\xff\xfe alt.txt", "zeile\nzwei.txt", "gut.txt", "\xc3\x28.txt"};
    for (const std::string& n : names)
        tree.write(n, n);
    auto w = OpenWithActions();
    SearchSorted(*w);
    ASSERT_EQ(w->Store()->Count(), 4);

    const std::string listFile = home.dir() / "home/liste.txt";
    SaveListDialogHook = [&](QFileDialog& d) {
        d.selectFile(QString::fromStdString(listFile));
        static_cast<QDialog&>(d).accept(); // the dialog's own accept: default suffix and all
    };
    Parts(*w).iExpList->trigger();
    std::string expected;
    for (const std::string& p : Paths(*w))
        expected += p + "\n";
    EXPECT_EQ(ReadWholeFile(listFile), expected);
    for (const std::string& n : names)
        EXPECT_NE(expected.find(tree / n), std::string::npos) << n;

    // The fixture answers Yes. All four files go to the trash under their original byte names.
    Parts(*w).iDeleteFile->trigger();
    EXPECT_EQ(w->Store()->Count(), 0);
    for (const std::string& n : names) {
        EXPECT_FALSE(PathExists(tree / n));
        EXPECT_EQ(ReadWholeFile(home.data() + "/Trash/files/" + n), n) << n;
    }
}
