// The batch buttons, their dialog and the drop on the folder tree, on the real
// window with real files: renames written back into the store, failed rows
// selected again, the copy question, the question about files already in the
// targets, the list of failed copies, the error of an unopened source, the date.
#include <csignal>
#include <filesystem>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDropEvent>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>

#include "LoopStretch.h"
#include "SearchWindow.h"
#include "batch/TForm2.h"
#include "common/Formatting.h"
#include "mainwindow/BatchCommands.h"
#include "mainwindow/SkippedList.h"

namespace fs = std::filesystem;
using namespace vorlix;
using vorlix::test::Parts;
using vorlix::test::NamesIn;
using vorlix::test::ReadWholeFile;
using vorlix::test::TempDir;
using Strings = std::vector<std::string>;

namespace {

// Runs the real search window. Message boxes are answered by MsgDialogHook, and lists of failed
// copies are read and closed by the listWatch timer, so no test blocks on a modal window.
class BatchButtons : public test::SearchWindow {
protected:
    void SetUp() override
    {
        // Messages are remembered; questions get the answer the test chose.
        MsgDialogHook = [this](TMsgBox& box) -> std::optional<uint16_t> {
            // Every box's text is kept in order, so tests can compare the whole sequence of
            // messages.
            messages.push_back(box.text());
            // Only the question about files already in the targets has a Cancel button. Its three
            // captions are recorded and existingAnswer is returned.
            if (box.ButtonFor(mbCancel)) {
                for (TMsgButton b : {mbYes, mbNo, mbCancel})
                    existingButtons.push_back(box.ButtonFor(b)->text());
                return existingAnswer;
            }
            // Other Yes/No questions, such as the copy question, follow answerYes; plain messages
            // are confirmed with mrOk.
            return box.ButtonFor(mbYes) ? (answerYes ? mrYes : mrNo) : mrOk;
        };
        // A list of failed copies is read and closed.
        QObject::connect(&listWatch, &QTimer::timeout, [this] {
            // The list is modal and blocks the code that shows it, so a timer on the event loop
            // checks the active modal widget every 10 ms.
            auto* list = qobject_cast<SkippedList*>(QApplication::activeModalWidget());
            if (!list || !list->isVisible())
                return;
            ListSeen seen;
            // The heading is read from the label "lblSkipped". Rows are stored as (column 0,
            // column 1) pairs in a set, so their order does not matter.
            seen.heading = list->findChild<QLabel*>(QStringLiteral("lblSkipped"))->text();
            const QAbstractItemModel* model = list->Table()->model();
            for (int row = 0; row < model->rowCount(); ++row)
                seen.rows.insert({model->index(row, 0).data().toString().toStdString(),
                                  model->index(row, 1).data().toString().toStdString()});
            lists.push_back(seen);
            // Clicking Close ends the list's modal loop, so the running command can return.
            list->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
        });
        // The timer starts in SetUp, so it watches during every test of this fixture.
        listWatch.start(10);
    }

    // Searches the tree and selects the hits with these names.
    std::unique_ptr<TfrmVorlix> SearchAndSelect(const Strings& names)
    {
        auto w = Open();
        Search(*w);
        Select(*w, names);
        return w;
    }
    // The rows are sorted before SelectRows. A name not found adds -1 after a test failure.
    void Select(TfrmVorlix& w, const Strings& names)
    {
        std::vector<int> rows;
        for (const std::string& name : names)
            rows.push_back(Row(w, name));
        std::sort(rows.begin(), rows.end());
        Parts(w).lv1->SelectRows(rows);
    }
    // The row of a hit by the name in the store.
    static int Row(const TfrmVorlix& w, const std::string& name)
    {
        // A linear search through the store that returns the first row with that exact file name.
        for (int i = 0; i < w.Store()->Count(); ++i)
            if (w.Store()->Item(i).FileName() == name)
                return i;
        ADD_FAILURE() << "no hit " << name;
        return -1;
    }
    // Names in store order, so callers sort them when order does not matter.
    static std::vector<std::string> StoredNames(const TfrmVorlix& w)
    {
        std::vector<std::string> names;
        for (int i = 0; i < w.Store()->Count(); ++i)
            names.emplace_back(w.Store()->Item(i).FileName());
        return names;
    }
    // Clicks a batch button; fill gets the dialog once it is up and ends it.
    void RunBatch(QToolButton* button, const std::function<void(TForm2&)>& fill)
    {
        // The batch dialog is modal, so button->click() returns only after it closes. A 10 ms
        // timer running inside the dialog's loop finds it and passes it to fill, which must close
        // it, for example by clicking an action button. The timer stops before fill runs so fill
        // is called once, even if fill spins further event loops.
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<TForm2*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            poll.stop();
            seen = true;
            fill(*dialog);
        });
        poll.start();
        button->click();
        // If seen is false, click() returned without a batch dialog ever becoming visible.
        EXPECT_TRUE(seen) << "no batch dialog";
    }
    // Finds the button by its object name inside the dialog.
    static void ClickIn(TForm2& d, const char* button)
    {
        d.findChild<QPushButton*>(QString::fromLatin1(button))->click();
    }

    // Copies the selected hits through the batch dialog into target.
    void CopyInto(TfrmVorlix& w, const std::string& target, bool recursive)
    {
        // In the copy dialog, suiEdit2 holds the target folder and CheckBox1 adds its sub-folders,
        // as the counts in the copy tests show.
        RunBatch(Parts(w).ToolButton4, [&](TForm2& d) {
            d.findChild<QLineEdit*>(QStringLiteral("suiEdit2"))->setText(QString::fromStdString(target));
            d.findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(recursive);
            ClickIn(d, "suiButton4");
        });
    }

    // The answer given to Yes/No questions that are not the existing-files question.
    bool answerYes = true;
    // The answer to the question about files already in the targets, and the
    // captions of its buttons (Yes, No, Cancel) as they were shown.
    uint16_t existingAnswer = mrCancel;
    std::vector<QString> existingButtons;
    // What one list of failed copies showed: its heading and its (path, reason) rows.
    struct ListSeen {
        QString heading;
        std::set<std::pair<std::string, std::string>> rows;
    };
    std::vector<ListSeen> lists;
    QTimer listWatch;
};

} // namespace

TEST_F(BatchButtons, NothingSelectedOpensNoDialog)
{
    tree.write("a.txt");
    auto w = SearchAndSelect({});
    // messages is cleared per button, so each of the four buttons must show exactly one message.
    for (QToolButton* b : {Parts(*w).ToolButton3, Parts(*w).tb5, Parts(*w).ToolButton4, Parts(*w).ToolButton6}) {
        messages.clear();
        b->click();
        EXPECT_EQ(messages, std::vector<QString>{BatchCommands::NothingSelectedMessage()});
    }
    EXPECT_TRUE(w->findChildren<TForm2*>().empty());
    EXPECT_EQ(Parts(*w).tb5->toolTip(), QStringLiteral("Erweiterung wie .php  der markierten Dateien ändern"));
    EXPECT_EQ(Parts(*w).ToolButton6->statusTip(), QStringLiteral("Dateidatum der markierten Dateien einheitlich ändern"));
}

// Index 0 lowers the names. "TAKEN.txt" cannot become "taken.txt" because that name is taken, so
// only its row stays selected, one NotRenamed message appears, and the other file keeps its
// content. The row numbers taken before the run still apply afterwards.
TEST_F(BatchButtons, CaseChangeWritesNamesBackAndReselectsFailures)
{
    tree.write("MY REPORT.TXT", "1");
    tree.write("lower.txt", "2");
    tree.write("TAKEN.txt", "3");
    tree.write("taken.txt", "other");
    auto w = SearchAndSelect({"MY REPORT.TXT", "lower.txt", "TAKEN.txt"});
    const int reportRow = Row(*w, "MY REPORT.TXT");
    const int takenRow = Row(*w, "TAKEN.txt");
    RunBatch(Parts(*w).ToolButton3, [](TForm2& d) {
        d.findChild<QComboBox*>(QStringLiteral("suiComboBox1"))->setCurrentIndex(0);
        ClickIn(d, "suiButton3");
    });
    // The list shows the new name at once, from the store; the row order stays.
    EXPECT_EQ(Cell(*w, reportRow, 0), "my report.txt");
    EXPECT_EQ(w->Store()->GetFullPath(reportRow), tree / "my report.txt");
    EXPECT_EQ(Parts(*w).lv1->SelectedRowList(), std::vector<int>{takenRow});
    EXPECT_EQ(messages, std::vector<QString>{BatchCommands::NotRenamedMessage()});
    EXPECT_EQ(NamesIn(tree.path()), (std::set<std::string>{"my report.txt", "lower.txt", "TAKEN.txt", "taken.txt"}));
    EXPECT_EQ(ReadWholeFile(tree / "taken.txt"), "other");

    // First letter upper on the same hits: no failure, no message.
    messages.clear();
    Select(*w, {"my report.txt", "lower.txt"});
    RunBatch(Parts(*w).ToolButton3, [](TForm2& d) {
        // Index 2 raises the first letter, so "my report.txt" becomes "My report.txt".
        d.findChild<QComboBox*>(QStringLiteral("suiComboBox1"))->setCurrentIndex(2);
        ClickIn(d, "suiButton3");
    });
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(Parts(*w).lv1->SelectedRowList().empty());
    EXPECT_EQ(NamesIn(tree.path()), (std::set<std::string>{"My report.txt", "Lower.txt", "TAKEN.txt", "taken.txt"}));
}

// a.md becomes a.txt, and README gains .txt. b.md would collide with b.txt, so it stays, stays
// selected, and b.txt keeps its content.
TEST_F(BatchButtons, ExtensionFromTheDialog)
{
    tree.write("a.md");
    tree.write("README");
    tree.write("b.md");
    tree.write("b.txt", "taken");
    auto w = SearchAndSelect({"a.md", "README", "b.md"});
    RunBatch(Parts(*w).tb5, [](TForm2& d) {
        QTest::keyClicks(d.findChild<QLineEdit*>(QStringLiteral("suiEdit1")), QStringLiteral("txt"));
        ClickIn(d, "suiButton1");
    });
    std::vector<std::string> names = StoredNames(*w);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Strings{"README.txt", "a.txt", "b.md", "b.txt"}));
    EXPECT_EQ(Parts(*w).lv1->SelectedRowList(), std::vector<int>{Row(*w, "b.md")});
    EXPECT_EQ(messages, std::vector<QString>{BatchCommands::NotRenamedMessage()});
    EXPECT_EQ(ReadWholeFile(tree / "b.txt"), "taken");
}

// Copies = files * folders. Without sub-folders that is 3 * 1 = 3. With them it is the target plus
// s1 and s2, so 3 * 3 = 9; .hidden is not counted and gets nothing. The first run answers No, so
// nothing is copied.
TEST_F(BatchButtons, CopyAsksWithExactCountsThenCopies)
{
    tree.write("src/one.txt", "1");
    tree.write("src/two.txt", "2");
    tree.write("src/three.txt", "3");
    TempDir target;
    target.mkdir("s1");
    target.mkdir("s2");
    target.mkdir(".hidden");
    auto w = Open();
    Search(*w, "src");
    Parts(*w).lv1->selectAll();
    const std::vector<int> selected = Parts(*w).lv1->SelectedRowList();
    // Row 2 is the last selected hit; the status bar must show its path after the run.
    const std::string lastSource = w->Store()->GetFullPath(2);

    const auto copy = [&](bool recursive) {
        RunBatch(Parts(*w).ToolButton4, [&](TForm2& d) {
            d.findChild<QLineEdit*>(QStringLiteral("suiEdit2"))->setText(QString::fromStdString(target.path()));
            d.findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(recursive);
            ClickIn(d, "suiButton4");
        });
    };
    answerYes = false;
    copy(false);
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral(
                            "Es werden 3 Dateien\n\nin 1 Ordner kopiert!\n\n3 Kopiervorgänge sind durchzuführen.\n\n"
                            "Soll diese Aktion wirklich durchgeführt werden?")});
    EXPECT_EQ(NamesIn(target.path()), (std::set<std::string>{"s1", "s2", ".hidden"}));

    messages.clear();
    answerYes = true;
    copy(true);
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral(
                            "Es werden 3 Dateien\n\nin 3 Ordner kopiert!\n\n9 Kopiervorgänge sind durchzuführen.\n\n"
                            "Soll diese Aktion wirklich durchgeführt werden?")});
    for (const std::string& folder : {target.path(), target / "s1", target / "s2"}) {
        EXPECT_EQ(ReadWholeFile(folder + "/one.txt"), "1") << folder;
        EXPECT_EQ(ReadWholeFile(folder + "/three.txt"), "3") << folder;
    }
    EXPECT_TRUE(NamesIn(target / ".hidden").empty());
    // Neither store nor selection changes; the status bar keeps the last source.
    EXPECT_EQ(Parts(*w).lv1->SelectedRowList(), selected);
    EXPECT_EQ(Parts(*w).sb1->currentMessage(), QString::fromStdString(lastSource));
}

// Each case copies two files into the target and its two sub-folders. Yes replaces the files
// already there, No keeps them but still makes the other copies, and Cancel makes none. Skipped
// files never produce a list of failed copies.
TEST_F(BatchButtons, FilesAlreadyInTheTargetsAreReplacedOnlyWhenTheUserSaysSo)
{
    tree.write("src/one.txt", "1");
    tree.write("src/two.txt", "2");
    auto w = Open();
    Search(*w, "src");
    Parts(*w).lv1->selectAll();
    const struct {
        uint16_t answer;
        const char* one;    // the target's own one.txt afterwards
        const char* subTwo; // s1's own two.txt afterwards
        bool copied;        // whether the new copies were made
    } cases[] = {
        {mrYes, "1", "2", true},
        {mrNo, "old one", "old two", true},
        {mrCancel, "old one", "old two", false},
    };
    for (const auto& c : cases) {
        // A fresh target for each case, so copies from the case before are not counted as already
        // there.
        TempDir target;
        target.write("one.txt", "old one");
        target.write("s1/two.txt", "old two");
        target.mkdir("s2");
        messages.clear();
        existingButtons.clear();
        existingAnswer = c.answer;
        CopyInto(*w, target.path(), true);
        // The first message is the copy question and the second is the existing-files question.
        ASSERT_EQ(messages.size(), 2u) << c.answer;
        EXPECT_EQ(messages[1], QStringLiteral("2 Dateien gibt es in den Zielordnern schon:\n\n%1\n%2\n\n"
                                              "Sollen sie durch die Kopien ersetzt werden?")
                                   .arg(QString::fromStdString(target / "one.txt"),
                                        QString::fromStdString(target / "s1/two.txt")));
        EXPECT_EQ(existingButtons, (std::vector<QString>{QStringLiteral("Ersetzen"), QStringLiteral("Überspringen"),
                                                         QStringLiteral("Abbrechen")}));
        EXPECT_EQ(ReadWholeFile(target / "one.txt"), c.one) << c.answer;
        EXPECT_EQ(ReadWholeFile(target / "s1/two.txt"), c.subTwo) << c.answer;
        EXPECT_EQ(fs::exists(target / "two.txt"), c.copied) << c.answer;
        EXPECT_EQ(fs::exists(target / "s2/one.txt"), c.copied) << c.answer;
        // s2 receives both files whenever copies were made.
        EXPECT_EQ(NamesIn(target / "s2").size(), c.copied ? 2u : 0u) << c.answer;
    }
    EXPECT_TRUE(lists.empty());

    // One file there, one folder: said so.
    TempDir flat;
    flat.write("two.txt", "old two");
    messages.clear();
    existingAnswer = mrNo;
    CopyInto(*w, flat.path(), false);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], QStringLiteral("1 Datei gibt es im Zielordner schon:\n\n%1\n\n"
                                          "Soll sie durch die Kopie ersetzt werden?")
                               .arg(QString::fromStdString(flat / "two.txt")));
    EXPECT_EQ(ReadWholeFile(flat / "two.txt"), "old two");
    EXPECT_EQ(ReadWholeFile(flat / "one.txt"), "1");
}

// Two hits of one name copied into one folder never replace each other, whether
// the user let a file there before be replaced or none was there: the second
// copy gets the copy name, and the list of the run says so.
TEST_F(BatchButtons, TwoHitsOfOneNameNeverReplaceEachOther)
{
    tree.write("src/a/bericht.txt", "eins");
    tree.write("src/b/bericht.txt", "zwei");
    auto w = Open();
    Search(*w, "src");
    Parts(*w).lv1->selectAll();
    // Both runs must end with one plain name and one copy name. The file contents are compared as
    // a set because the shown code does not fix which source is copied first.
    for (const bool fileThere : {true, false}) {
        SCOPED_TRACE(fileThere);
        TempDir target;
        if (fileThere)
            target.write("bericht.txt", "alt");
        messages.clear();
        lists.clear();
        existingAnswer = mrYes;
        CopyInto(*w, target.path(), false);
        ASSERT_EQ(messages.size(), fileThere ? 2u : 1u);
        if (fileThere) {
            EXPECT_TRUE(messages[1].contains(QString::fromStdString(target / "bericht.txt"))) << messages[1].toStdString();
        }
        EXPECT_EQ(NamesIn(target.path()), (std::set<std::string>{"bericht.txt", "bericht - Kopie.txt"}));
        EXPECT_EQ((std::set<std::string>{ReadWholeFile(target / "bericht.txt"), ReadWholeFile(target / "bericht - Kopie.txt")}),
                  (std::set<std::string>{"eins", "zwei"}));
        ASSERT_EQ(lists.size(), 1u);
        EXPECT_EQ(lists[0].heading, QStringLiteral("1 Kopie bekam einen neuen Namen:"));
        ASSERT_EQ(lists[0].rows.size(), 1u);
        const auto& [path, reason] = *lists[0].rows.begin();
        EXPECT_EQ(path, target / "bericht - Kopie.txt");
        // The content tells which source received the copy name, so the expected reason can name
        // its path.
        const std::string second = ReadWholeFile(target / "bericht - Kopie.txt") == "eins" ? "a" : "b";
        EXPECT_EQ(reason, "Kopie von " + tree / ("src/" + second + "/bericht.txt") + ": der Name war im Ziel schon vergeben");
    }
}

// The question names the files it would replace: the first ten in its text, all
// of them in its details. "Überspringen" has the focus; Escape copies nothing.
TEST_F(BatchButtons, TheQuestionNamesTheFilesItWouldReplace)
{
    TempDir target;
    Strings names;
    // This creates f10..f21: twelve names that sort in numeric order. The first ten, f10..f19, fit
    // in the question's text and the remaining two, f20 and f21, appear only in its details.
    for (int i = 10; i < 22; ++i) {
        names.push_back("f" + std::to_string(i) + ".txt");
        tree.write(names.back(), "neu");
        target.write(names.back(), "alt");
    }
    auto w = SearchAndSelect(names);
    QString text, details;
    bool focusOnSkip = false;
    // This hook lets the real box run by returning nullopt. A zero-delay timer on the box fires
    // once its loop runs, records whether the No button has the focus, and presses Escape.
    MsgDialogHook = [&](TMsgBox& box) -> std::optional<uint16_t> {
        if (!box.ButtonFor(mbCancel))
            return box.ButtonFor(mbYes) ? mrYes : mrOk;
        text = box.text();
        details = box.detailedText();
        QTimer::singleShot(0, &box, [&box, &focusOnSkip] {
            focusOnSkip = box.focusWidget() == box.ButtonFor(mbNo);
            QTest::keyClick(&box, Qt::Key_Escape);
            if (box.isVisible())
                box.ButtonFor(mbYes)->click(); // where Escape failed, the files are replaced and the test says so
        });
        return std::nullopt;
    };
    CopyInto(*w, target.path(), false);
    EXPECT_TRUE(focusOnSkip);
    EXPECT_TRUE(text.startsWith(QStringLiteral("12 Dateien gibt es im Zielordner schon:\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(target / "f19.txt\n… und 2 weitere (siehe Details)\n")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QString::fromStdString(target / "f20.txt"))) << text.toStdString();
    EXPECT_EQ(details.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 12);
    EXPECT_TRUE(details.contains(QString::fromStdString(target / "f21.txt")));
    // Every target file still reading "alt" shows that Escape replaced nothing.
    for (const std::string& name : names)
        EXPECT_EQ(ReadWholeFile(target / name), "alt") << name;
}

// A cancelled copy says how many copies it made of how many.
TEST_F(BatchButtons, ACancelledCopySaysWhatItDid)
{
    Strings names;
    for (int i = 0; i < 2000; ++i) {
        names.push_back("f" + std::to_string(i));
        tree.write(names.back(), "x");
    }
    TempDir target;
    auto w = SearchAndSelect(names);
    // With no delay the progress dialog shows at once, so the canceller can find it early.
    w->findChild<BatchCommands*>()->SetProgressDelay(0);
    QTimer canceller;
    canceller.setInterval(0);
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        auto* progress = w->findChild<QProgressDialog*>(QStringLiteral("CopyProgress"));
        // The cancel waits for the 2000-file progress dialog and at least one copied file, so it
        // lands after the copy has begun. The copied count is then strictly between 0 and 2000,
        // and the message groups 2000 as "2.000".
        if (progress && progress->isVisible() && progress->maximum() == 2000 && !NamesIn(target.path()).empty()) {
            progress->cancel();
            canceller.stop();
        }
    });
    canceller.start();
    CopyInto(*w, target.path(), false);
    canceller.stop();
    const size_t copied = NamesIn(target.path()).size();
    EXPECT_GT(copied, 0u);
    EXPECT_LT(copied, 2000u);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], QStringLiteral("%1 von 2.000 Dateien kopiert; abgebrochen.")
                               .arg(QString::fromStdString(Int64ToGroupedStr(static_cast<int64_t>(copied)))));
}

// The window's event loop must keep turning while 1000 files of 4 KiB are checked and copied. The
// first run is recursive and cancelled at the existing-files question, so the target keeps 30
// folders plus f7.txt = 31 names. The second run is flat and answered No, so f7.txt keeps "alt"
// and the target ends with 30 + 1000 names.
TEST_F(BatchButtons, TheWindowGoesOnHandlingEventsWhileAThousandFilesAreCopied)
{
    Strings names;
    for (int i = 0; i < 1000; ++i) {
        names.push_back("f" + std::to_string(i) + ".txt");
        tree.write(names.back(), std::string(4096, 'x'));
    }
    TempDir target;
    target.write("f7.txt", "alt");
    for (int i = 0; i < 30; ++i)
        target.mkdir("s" + std::to_string(i));
    auto w = SearchAndSelect(names);
    // The folder tree follows every change in the folders it has listed (the
    // temporary folders of other tests among them) on this thread: not the copy's part.
    for (QFileSystemModel* model : w->findChildren<QFileSystemModel*>())
        model->setOption(QFileSystemModel::DontWatchForChanges);
    // Into the folder and its 30 sub-folders: the look for files already there
    // goes through 31,000 names before the question, which is cancelled. Then
    // into the folder alone, keeping the file there.
    const struct {
        bool recursive;
        uint16_t existing;
        size_t namesInTarget;
    } runs[] = {{true, mrCancel, 31}, {false, mrNo, 30 + names.size()}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.recursive);
        existingAnswer = run.existing;
        existingButtons.clear();
        // The stretch is created inside fill, so the measurement starts just before the copy
        // button is clicked. It stops after RunBatch returns, and its longest turn must not pass
        // test::kLongestTurnMs.
        std::optional<test::LoopStretch> stretch;
        RunBatch(Parts(*w).ToolButton4, [&](TForm2& d) {
            d.findChild<QLineEdit*>(QStringLiteral("suiEdit2"))->setText(QString::fromStdString(target.path()));
            d.findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(run.recursive);
            stretch.emplace();
            ClickIn(d, "suiButton4");
        });
        ASSERT_TRUE(stretch);
        stretch->Stop();
        EXPECT_LE(stretch->LongestMs(), test::kLongestTurnMs);
        // The question about the file there already came between the jobs.
        EXPECT_EQ(existingButtons.size(), 3u);
        EXPECT_EQ(NamesIn(target.path()).size(), run.namesInTarget);
    }
    EXPECT_EQ(ReadWholeFile(target / "f7.txt"), "alt");
    EXPECT_EQ(ReadWholeFile(target / "f999.txt"), std::string(4096, 'x'));
}

// Two copies fail for different reasons. big.bin (256 KiB) passes the 64 KiB file-size limit, and
// one.txt meets a folder of that name in the target. Both appear in one list with their reasons,
// and nothing but the folder is left in the target.
TEST_F(BatchButtons, CopiesThatFailAreListedWithTheirReason)
{
    tree.write("src/big.bin", std::string(256 * 1024, 'b'));
    tree.write("src/one.txt", "1");
    TempDir target;
    target.mkdir("one.txt"); // a folder where the copy should go
    auto w = Open();
    Search(*w, "src");
    Parts(*w).lv1->selectAll();
    existingAnswer = mrYes;
    {
        // Writes beyond 64 KiB fail as on a full disk.
        struct Limit {
            rlimit old{};
            Limit()
            {
                ::getrlimit(RLIMIT_FSIZE, &old);
                // With SIGXFSZ ignored, a write past the limit returns an error instead of ending
                // the process.
                std::signal(SIGXFSZ, SIG_IGN);
                // The hard limit is kept as it was, so the destructor can raise the soft limit
                // back.
                const rlimit small{64 * 1024, old.rlim_max};
                EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
            }
            ~Limit()
            {
                ::setrlimit(RLIMIT_FSIZE, &old);
                std::signal(SIGXFSZ, SIG_DFL);
            }
        } limit;
        // The limit lives only for this copy; the destructor restores it before any assertion
        // below runs.
        CopyInto(*w, target.path(), false);
    }
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].heading, QStringLiteral("2 Kopien konnten nicht erstellt werden:"));
    EXPECT_EQ(lists[0].rows, (std::set<std::pair<std::string, std::string>>{
                                 {target / "big.bin", "Datei zu groß für das Ziel"},
                                 {target / "one.txt", "vorhandene Datei ist schreibgeschützt, versteckt oder keine "
                                                      "gewöhnliche Datei"}}));
    EXPECT_EQ(NamesIn(target.path()), std::set<std::string>{"one.txt"});
}

// 1000 files * 2 folders = 2000 copies, and both counts are grouped with '.'. The question is
// answered No, so only "sub" stays in the target.
TEST_F(BatchButtons, CopyQuestionGroupsLargeCounts)
{
    for (int i = 0; i < 1000; ++i)
        tree.write("many/f" + std::to_string(i));
    TempDir target;
    target.mkdir("sub");
    auto w = Open();
    Search(*w, "many");
    Parts(*w).lv1->selectAll();
    answerYes = false;
    RunBatch(Parts(*w).ToolButton4, [&](TForm2& d) {
        d.findChild<QLineEdit*>(QStringLiteral("suiEdit2"))->setText(QString::fromStdString(target.path()));
        d.findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(true);
        ClickIn(d, "suiButton4");
    });
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Es werden 1.000 Dateien\n\nin 2 Ordner kopiert!\n\n2.000 Kopiervorgänge")));
    EXPECT_EQ(NamesIn(target.path()), std::set<std::string>{"sub"});
}

TEST_F(BatchButtons, AnUnopenedSourceEndsTheCopyWithItsError)
{
    tree.write("a.txt", "a");
    tree.write("b.txt", "b");
    TempDir target;
    auto w = SearchAndSelect({"a.txt", "b.txt"});
    // The first selected hit is deleted after the search, so opening it fails when the copy
    // starts.
    const std::string first = w->Store()->GetFullPath(Parts(*w).lv1->FirstSelectedRow());
    fs::remove(first);
    RunBatch(Parts(*w).ToolButton4, [&](TForm2& d) {
        d.findChild<QLineEdit*>(QStringLiteral("suiEdit2"))->setText(QString::fromStdString(target.path()));
        ClickIn(d, "suiButton4");
    });
    ASSERT_EQ(messages.size(), 2u);
    // The second message pairs the path with the system's text for ENOENT. The empty target shows
    // that b.txt was not copied either.
    EXPECT_EQ(messages[1], QStringLiteral("Datei %1 kann nicht geöffnet werden. %2")
                               .arg(QString::fromStdString(first), qt_error_string(ENOENT)));
    EXPECT_TRUE(NamesIn(target.path()).empty());
}

// A read-only file (0444) keeps its time, stays selected, and brings the NotRenamed message. The
// writable file gets both its modification and access times set to the chosen moment, converted
// from local time.
TEST_F(BatchButtons, DateOfThePickerAndReadOnlyFiles)
{
    tree.write("a.txt");
    const std::string ro = tree.write("ro.txt");
    ::chmod(ro.c_str(), 0444);
    auto w = SearchAndSelect({"a.txt", "ro.txt"});
    const QDateTime chosen(QDate(2022, 5, 6), QTime(7, 8, 9));
    RunBatch(Parts(*w).ToolButton6, [&](TForm2& d) {
        d.findChild<QDateTimeEdit*>(QStringLiteral("DateTimePicker1"))->setDateTime(chosen);
        ClickIn(d, "btnDatum");
    });
    struct stat st {};
    ASSERT_EQ(::stat((tree / "a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, chosen.toSecsSinceEpoch());
    EXPECT_EQ(st.st_atime, chosen.toSecsSinceEpoch());
    ASSERT_EQ(::stat(ro.c_str(), &st), 0);
    EXPECT_NE(st.st_mtime, chosen.toSecsSinceEpoch());
    EXPECT_EQ(Parts(*w).lv1->SelectedRowList(), std::vector<int>{Row(*w, "ro.txt")});
    EXPECT_EQ(messages, std::vector<QString>{BatchCommands::NotRenamedMessage()});
}

TEST_F(BatchButtons, DropOnTheFolderTreeAsksBeforeReplacing)
{
    tree.write("src/a.txt", "new a");
    tree.write("src/b.txt", "new b");
    const std::string target = tree.write("ziel/a.txt", "old a");
    auto w = Open();
    Search(*w, "src");
    Parts(*w).lv1->selectAll();

    ShellFolderTree* folders = Parts(*w).JamShellTree1;
    ASSERT_TRUE(folders->SetSelectedFolder(tree / "ziel"));
    QTRY_VERIFY(folders->visualRect(folders->currentIndex()).isValid() && !folders->visualRect(folders->currentIndex()).isEmpty());

    // The drop point is the centre of the target folder's row. Enter, move and drop events are
    // sent in that order, and the drop counts only if all three are accepted.
    const auto drop = [&](QMimeData* data) {
        // The tree fills in as the folders are read, so rows move between drops:
        // the target's place is taken anew each time.
        if (!folders->SetSelectedFolder(tree / "ziel"))
            return false;
        const QPoint at = folders->visualRect(folders->currentIndex()).center();
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(folders->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(folders->viewport(), &move);
        QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(folders->viewport(), &dropped);
        return enter.isAccepted() && move.isAccepted() && dropped.isAccepted();
    };
    // Another program's file list is not taken.
    QMimeData foreign;
    // A single file URL with the CRLF line end of a text/uri-list.
    foreign.setData(QStringLiteral("text/uri-list"), ResultListView::FileUrl(tree / "src/a.txt") + "\r\n");
    EXPECT_FALSE(drop(&foreign));
    EXPECT_EQ(NamesIn(tree / "ziel"), std::set<std::string>{"a.txt"});

    std::unique_ptr<QMimeData> ours(Parts(*w).lv1->DragMimeData());
    ASSERT_TRUE(ours);
    // The first drop answers No: a.txt keeps "old a" and only b.txt is copied. The second drop
    // finds both files there, answers Yes, and replaces both.
    existingAnswer = mrNo;
    EXPECT_TRUE(drop(ours.get()));
    const QString there = QString::fromStdString(target);
    EXPECT_EQ(messages, (std::vector<QString>{QStringLiteral("1 Datei gibt es im Zielordner schon:\n\n%1\n\n"
                                                             "Soll sie durch die Kopie ersetzt werden?")
                                                  .arg(there),
                                              QStringLiteral("1 Dateien kopiert")}));
    EXPECT_EQ(NamesIn(tree / "ziel"), (std::set<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(ReadWholeFile(target), "old a");

    messages.clear();
    existingAnswer = mrYes;
    EXPECT_TRUE(drop(ours.get()));
    EXPECT_EQ(messages, (std::vector<QString>{QStringLiteral("2 Dateien gibt es im Zielordner schon:\n\n%1\n%2\n\n"
                                                             "Sollen sie durch die Kopien ersetzt werden?")
                                                  .arg(there, QString::fromStdString(tree / "ziel/b.txt")),
                                              QStringLiteral("2 Dateien kopiert")}));
    EXPECT_EQ(NamesIn(tree / "ziel"), (std::set<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(ReadWholeFile(target), "new a");
}

// Names that are not UTF-8 must keep their exact bytes through renaming, the extension change,
// copying and the date change. Only the ASCII letters change case, so \xe9, \xef, \xff and \xfe
// stay as they are.
TEST_F(BatchButtons, NamesThatAreNotUtf8KeepTheirBytes)
{
    const std::string odd = "caf\xe9\nREPORT.DOC"; // Latin-1 é and a line feed
    const std::string odder = "\xff\xfe Na\xefve.MD";
    tree.write("src/" + odd, "1");
    tree.write("src/" + odder, "2");
    auto w = Open();
    Search(*w, "src");
    Parts(*w).lv1->selectAll();

    // The drag carries the bytes, percent-encoded.
    std::unique_ptr<QMimeData> data(Parts(*w).lv1->DragMimeData());
    // The drag data percent-encodes the raw bytes: \xe9 becomes %E9 and the line feed becomes %0A.
    EXPECT_TRUE(data->data(QStringLiteral("text/uri-list")).contains("caf%E9%0AREPORT.DOC\r\n"));

    RunBatch(Parts(*w).ToolButton3, [](TForm2& d) {
        d.findChild<QComboBox*>(QStringLiteral("suiComboBox1"))->setCurrentIndex(0);
        ClickIn(d, "suiButton3");
    });
    Parts(*w).lv1->selectAll();
    RunBatch(Parts(*w).tb5, [](TForm2& d) {
        QTest::keyClicks(d.findChild<QLineEdit*>(QStringLiteral("suiEdit1")), QStringLiteral("txt"));
        ClickIn(d, "suiButton1");
    });
    const std::set<std::string> expected = {"caf\xe9\nreport.txt", "\xff\xfe na\xefve.txt"};
    std::vector<std::string> stored = StoredNames(*w);
    EXPECT_EQ(std::set<std::string>(stored.begin(), stored.end()), expected);
    EXPECT_EQ(NamesIn(tree / "src"), expected);

    TempDir target;
    Parts(*w).lv1->selectAll();
    RunBatch(Parts(*w).ToolButton4, [&](TForm2& d) {
        d.findChild<QLineEdit*>(QStringLiteral("suiEdit2"))->setText(QString::fromStdString(target.path()));
        ClickIn(d, "suiButton4");
    });
    EXPECT_EQ(NamesIn(target.path()), expected);

    const QDateTime chosen(QDate(2020, 1, 2), QTime(3, 4, 5));
    RunBatch(Parts(*w).ToolButton6, [&](TForm2& d) {
        d.findChild<QDateTimeEdit*>(QStringLiteral("DateTimePicker1"))->setDateTime(chosen);
        ClickIn(d, "btnDatum");
    });
    for (int i = 0; i < w->Store()->Count(); ++i) {
        struct stat st {};
        ASSERT_EQ(::stat(w->Store()->GetFullPath(i).c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, chosen.toSecsSinceEpoch());
    }
    // The renames and the date change add no message, so the copy question is the only one.
    EXPECT_EQ(messages.size(), 1u); // the copy question only
}
