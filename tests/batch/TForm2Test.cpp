// The batch dialog as a user drives it, on the offscreen platform.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "TempDir.h"
#include "batch/FolderBrowseDialog.h"
#include "batch/TForm2.h"
#include "dialogs/MessageDialogs.h"

using namespace vorlix;
using vorlix::test::TempDir;

namespace {

// Every message box goes through MsgDialogHook while a test runs: SetUp records its text and
// answers mrOk so that no box waits for a click, and TearDown removes the hook for later tests.
class BatchDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        MsgDialogHook = [this](TMsgBox& box) -> std::optional<uint16_t> {
            messages.push_back(box.text());
            return mrOk;
        };
    }
    void TearDown() override { MsgDialogHook = nullptr; }

    // The dialog shown for one operation, as the owner opens it.
    std::unique_ptr<TForm2> Show(int tag)
    {
        // owner is the parent, as the main window would be; show rather than a blocking run lets
        // the test go on driving the dialog.
        auto d = std::make_unique<TForm2>(&owner);
        d->OperationTag = tag;
        d->setModal(true);
        d->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        return d;
    }
    template <typename T>
    static T* Child(const TForm2& d, const char* name)
    {
        T* w = d.findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    static void Click(const TForm2& d, const char* button) { QTest::mouseClick(Child<QPushButton>(d, button), Qt::LeftButton); }
    // Still open, or closed with this result.
    static std::optional<int> Closed(const TForm2& d)
    {
        // A hidden dialog counts as closed, and result() gives the code it was closed with.
        if (d.isVisible())
            return std::nullopt;
        return d.result();
    }

    QWidget owner;
    std::vector<QString> messages;
};

} // namespace

TEST_F(BatchDialog, ShowsThePanelOfItsOperation)
{
    const struct {
        int tag;
        const char* panel;
        const char* caption;
    } cases[] = {{0, "Panel3", "Ändern der Schreibweise"},
                 {1, "Panel1", "Ändern der Dateierweiterung"},
                 {2, "Panel2", "Markierte Datei(en) rekursiv in Ordner kopieren"},
                 {3, "Panel4", "Dateidatum ändern"}};
    // Tags 0 to 3 map to Panel3, Panel1, Panel2 and Panel4, and only the tag's panel may be
    // visible.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        auto d = Show(c.tag);
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8(c.caption));
        for (const char* panel : {"Panel1", "Panel2", "Panel3", "Panel4"})
            EXPECT_EQ(Child<QWidget>(*d, panel)->isVisible(), std::string(panel) == c.panel) << panel;
        // The cancel bar under the operation's panel, nothing cut.
        QWidget* bar = Child<QWidget>(*d, "Panel5");
        QWidget* shown = Child<QWidget>(*d, c.panel);
        EXPECT_TRUE(bar->isVisible());
        // The bar must start at or below the panel's bottom edge, and the dialog must reach the
        // bar's bottom, so that neither overlaps nor is cut.
        EXPECT_GE(bar->y(), shown->y() + shown->height());
        EXPECT_GE(shown->width(), 607);
        // Each label, combo box and check box must be at least as wide as its size hint, so that
        // no text is cut.
        for (QLabel* label : shown->findChildren<QLabel*>())
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->objectName().toStdString();
        for (QComboBox* box : shown->findChildren<QComboBox*>())
            EXPECT_GE(box->width(), box->sizeHint().width());
        for (QCheckBox* box : shown->findChildren<QCheckBox*>())
            EXPECT_GE(box->width(), box->sizeHint().width());
        EXPECT_GE(d->height(), bar->y() + bar->height());
    }
}

TEST_F(BatchDialog, CaseNeedsAChoiceAndTheResultNamesTheChosenCase)
{
    // What each entry does to one name, through the case the dialog's result names.
    const struct {
        int item;
        const char* entry;
        std::optional<std::string> renamed;
    } cases[] = {{-1, "", std::nullopt},
                 {0, "Kleinschreibung", "mein bericht.txt"},
                 {1, "Großschreibung", "MEIN BERICHT.TXT"},
                 {2, "Erster Buchstabe groß, Rest klein", "Mein bericht.txt"}};
    // Index -1 means no choice: the OK click then leaves the dialog open, as the nullopt in the
    // table expects.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        auto d = Show(0);
        auto* choice = Child<QComboBox>(*d, "suiComboBox1");
        EXPECT_EQ(choice->currentIndex(), -1);
        choice->setCurrentIndex(c.item);
        EXPECT_EQ(choice->currentText(), QString::fromUtf8(c.entry));
        Click(*d, "suiButton3");
        const std::optional<int> result = Closed(*d);
        ASSERT_EQ(result.has_value(), c.renamed.has_value());
        if (!result)
            continue;
        // NameCaseOf turns the dialog's close code into a case, and the name is then changed with
        // it to show which case was chosen.
        const std::optional<NameCase> mode = NameCaseOf(*result);
        ASSERT_TRUE(mode);
        EXPECT_EQ(CaseOfName("mEIN bERICHT.Txt", *mode), *c.renamed);
    }
    // The other operations name no case.
    for (const int other : {0, 2, int{mrNewExtension}, int{mrCopyFlat}, int{mrCopyRecursive}, int{mrFileDate}})
        EXPECT_FALSE(NameCaseOf(other)) << other;
}

TEST_F(BatchDialog, ExtensionGetsItsDot)
{
    const struct {
        const char* typed;
        const char* after;
        std::optional<int> result;
    } cases[] = {{"txt", ".txt", mrNewExtension}, {".md", ".md", mrNewExtension}, {"", "", std::nullopt}};
    // A typed extension without a leading dot gets one; an empty one keeps the dialog open and
    // stays empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto d = Show(1);
        QTest::keyClicks(Child<QLineEdit>(*d, "suiEdit1"), QString::fromUtf8(c.typed));
        Click(*d, "suiButton1");
        EXPECT_EQ(Closed(*d), c.result);
        EXPECT_EQ(d->ExtensionText(), QString::fromUtf8(c.after));
    }
}

TEST_F(BatchDialog, CopyNeedsAnExistingFolder)
{
    TempDir dir;
    const struct {
        std::string folder;
        bool recursive;
        std::optional<int> result;
    } cases[] = {{dir / "missing", false, std::nullopt},
                 {dir.path() + std::string("\0/x", 3), false, std::nullopt}, // the system would stop at the NUL
                 {dir.path(), false, mrCopyFlat},
                 {dir.path(), true, mrCopyRecursive}};
    // A missing folder and a path cut by a NUL both keep the dialog open; an existing folder
    // closes it with the flat or recursive copy code, chosen by the check box. Either way, the
    // text stays as entered.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        auto d = Show(2);
        Child<QLineEdit>(*d, "suiEdit2")->setText(QString::fromStdString(c.folder));
        Child<QCheckBox>(*d, "CheckBox1")->setChecked(c.recursive);
        Click(*d, "suiButton4");
        EXPECT_EQ(Closed(*d), c.result);
        EXPECT_EQ(d->FolderText(), QString::fromStdString(c.folder));
    }
}

TEST_F(BatchDialog, FolderBrowserFillsTheFolder)
{
    TempDir dir;
    const std::string chosen = dir.mkdir("ziel");
    auto d = Show(2);
    QLineEdit* edit = Child<QLineEdit>(*d, "suiEdit2");
    // Answers the browser once it is up: a confirmed folder, then one that is gone.
    const auto answer = [](const QString& folder) {
        // Queued for 50 ms later because the click below does not return until the browser closes;
        // the answer then runs inside the browser's own event loop.
        QTimer::singleShot(50, [folder] {
            auto* browser = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(browser);
            EXPECT_EQ(browser->windowTitle(), QStringLiteral("Ordner wählen"));
            browser->findChild<QLineEdit*>(QStringLiteral("FolderEdit"))->setText(folder);
            browser->accept();
        });
    };
    answer(QString::fromStdString(chosen));
    QTest::mouseClick(edit, Qt::LeftButton);
    // QTRY_COMPARE keeps processing events until the edit shows the folder or the wait times out.
    QTRY_COMPARE(edit->text(), QString::fromStdString(chosen));
    answer(QString::fromStdString(dir / "weg"));
    QTest::mouseClick(edit, Qt::LeftButton);
    // A folder that does not exist clears the edit and leaves the batch dialog open.
    QTRY_COMPARE(edit->text(), QString());
    EXPECT_TRUE(d->isVisible());
}

TEST_F(BatchDialog, DateIsAppliedButNotInTheFuture)
{
    auto d = Show(3);
    auto* picker = Child<QDateTimeEdit>(*d, "DateTimePicker1");
    EXPECT_EQ(picker->displayFormat(), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    // The picker starts at the current time, allowing 5 seconds of drift.
    EXPECT_LE(std::abs(picker->dateTime().secsTo(QDateTime::currentDateTime())), 5);

    picker->setDateTime(QDateTime::currentDateTime().addSecs(3600));
    Click(*d, "btnDatum");
    // A time an hour ahead is refused: the dialog stays open and one message, the future-time
    // text, is shown.
    EXPECT_EQ(Closed(*d), std::nullopt);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], TForm2::FutureTimeMessage());

    const QDateTime past(QDate(2021, 3, 4), QTime(5, 6, 7));
    picker->setDateTime(past);
    Click(*d, "btnDatum");
    // A past time closes the dialog with mrFileDate, ChosenTime returns exactly that time, and no
    // further message appears.
    EXPECT_EQ(Closed(*d), std::optional<int>(mrFileDate));
    EXPECT_EQ(d->ChosenTime(), past);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(BatchDialog, CancelEscapeAndCloseGiveTwo)
{
    auto d = Show(1);
    Click(*d, "suiButton2");
    EXPECT_EQ(Closed(*d), std::optional<int>(2));
    // Assigning the next dialog to d destroys the previous one.
    d = Show(0);
    QTest::keyClick(d.get(), Qt::Key_Escape);
    EXPECT_EQ(Closed(*d), std::optional<int>(2));
    d = Show(3);
    d->close();
    EXPECT_EQ(Closed(*d), std::optional<int>(2));
}

TEST_F(BatchDialog, BrowserMakesOneNewFolderInTheChosenOne)
{
    TempDir dir;
    FolderBrowseDialog browse(QStringLiteral("Ordner wählen"), QStringLiteral("Ziel"), &owner);
    browse.SetFolder(QString::fromStdString(dir.path()));
    browse.show();
    const auto newFolder = [&](const QString& name) {
        QTimer::singleShot(50, [name] {
            auto* ask = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(ask);
            // The prompt must name the browser's current folder, which the FolderEdit of the input
            // dialog's parent holds.
            EXPECT_EQ(ask->labelText(), FolderBrowseDialog::NewFolderPrompt() + QStringLiteral(" ")
                                            + QApplication::activeModalWidget()->parentWidget()
                                                  ->findChild<QLineEdit*>(QStringLiteral("FolderEdit"))->text());
            ask->setTextValue(name);
            ask->accept();
        });
        // click() blocks in the input dialog, so the timer queued just before it gives the answer.
        browse.findChild<QPushButton*>(QStringLiteral("NewFolderButton"))->click();
    };
    newFolder(QStringLiteral("a/b"));
    // A name with a slash creates no folder a.
    EXPECT_FALSE(std::filesystem::exists(dir / "a"));
    newFolder(QStringLiteral(".."));
    // ".." leaves the chosen folder where it was.
    EXPECT_EQ(browse.Folder(), QString::fromStdString(dir.path()));
    newFolder(QStringLiteral("neu"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "neu"));
    // A plain name is created inside the chosen folder and becomes the chosen folder.
    EXPECT_EQ(browse.Folder(), QString::fromStdString(dir / "neu"));
}
