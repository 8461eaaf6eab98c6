/*
 * Tests the main window's start-up, the saving and loading of its settings, and the behaviour of
 * its controls, each in its own temporary home from test::XdgHome, so the ini file lives under
 * that home's config directory. The fixture opens a Window subclass that counts calls to the
 * search command instead of searching. WriteIni prepares the file before Open, and Ini or Value
 * read it back after close, because the window writes its settings only when it closes. Most tests
 * follow that order: write the file if needed, open, act on the widgets through Parts, close, then
 * inspect the file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "WindowParts.h"
#include "XdgHome.h"
#include "common/VersionText.h"
#include "mainwindow/CriteriaPanel.h"
#include "mainwindow/FolderMenuEntry.h"
#include "mainwindow/RollUpPanel.h"
#include "mainwindow/ShellFolderTree.h"
#include "mainwindow/TfrmVorlix.h"
#include "mainwindow/WindowPlacement.h"
#include "mainwindow/ResultListModel.h"
#include "mainwindow/ResultListView.h"
#include "platform/MountPoints.h"

namespace fs = std::filesystem;
using namespace vorlix;
using vorlix::test::Parts;

namespace {

// The [Form1] keys in the exact order the window must write them:
// FirstStartWithoutSettingsShowsDefaults compares line after line against this list, so a key
// added to or moved in the writer needs the same change here.
const char* const kKeys[] = {"Bounds",          "suiEdit1text",    "suiEdit2text",    "suiEdit3text",  "Path",
                             "ShellTreeWidth",  "MinFileSize",     "MaxFileSize",     "cbHidden",      "suiPanel3pushed",
                             "suiPanel4pushed", "ShellTreeExpand", "ShellTreeFiles",  "cbCase",        "ShowHint",
                             "F2",              "PatternCase",     "lv1Columns"};

// The window as the program makes it; counts the search command's calls.
class Window : public TfrmVorlix {
public:
    using TfrmVorlix::TfrmVorlix;
    // Each Return, Enter or search button press lands here rather than starting a real search, so
    // a test can count presses by reading searches.
    void suiButton1Click() override { ++searches; }
    // Starts at 0 for every window that Open makes.
    int searches = 0;
};

// Fixture whose XdgHome member gives every test a fresh, empty home, so no settings file exists
// unless the test writes one.
class MainWindow : public ::testing::Test {
protected:
    // Waiting for exposure matters because position, size and visibility checks only mean
    // something once the window is mapped; a failed wait is reported but the window is still
    // returned.
    std::unique_ptr<Window> Open(const std::string& arg = {})
    {
        auto w = std::make_unique<Window>(program, arg);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    // Every read and write in these tests goes to this one path under the temporary config
    // directory.
    std::string IniPath() const { return home.config() + "/vorlix/vorlix.ini"; }
    void WriteIni(const std::string& text) const
    {
        // The vorlix folder does not exist in a fresh home, and the ofstream below could not open
        // the file without it.
        fs::create_directories(home.config() + "/vorlix");
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before the next Open reads it.
        std::ofstream(IniPath()) << text;
    }
    std::string Ini() const
    {
        // When no file exists the stream does not open, nothing is copied, and Ini returns an
        // empty string.
        std::ifstream in(IniPath());
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Value of a key of the file as the window wrote it.
    std::string Value(const std::string& key) const
    {
        // The search runs over the whole file without regard to sections, and the first matching
        // line wins.
        std::istringstream in(Ini());
        for (std::string line; std::getline(in, line);) {
            // rfind with position 0 tests for a prefix, and the '=' is part of it, so looking up
            // "Bounds" cannot match a line such as "BoundsX=1".
            if (line.rfind(key + "=", 0) == 0)
                return line.substr(key.size() + 1);
        }
        // No real value looks like this, so a missing key fails a comparison with readable output
        // instead of passing as "".
        return "<missing>";
    }
    // Where a window without stored bounds goes: its size from the screen, centred.
    static QRect FirstRect()
    {
        // availableGeometry leaves out the screen's panels; alignedRect centres the size given by
        // FirstWindowSize within that area.
        const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
        return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, FirstWindowSize(desk), desk);
    }

    // Each test gets its own home, so settings and files from one test never reach another.
    test::XdgHome home;
    // The program path is a file name under the home's bin folder, which lets a test place a file
    // next to it, as MarkwerkItemOnlyWhenTheEditorIsBesideTheProgram does.
    std::string program = home.dir() / "bin/vorlix";
};

} // namespace

// With no settings file: size from the screen, centred, default captions and prompts. Closing then
// writes every key in order.
TEST_F(MainWindow, FirstStartWithoutSettingsShowsDefaults)
{
    auto w = Open();
    EXPECT_EQ(w->geometry().size(), FirstRect().size());
    // Centred; the platform may nudge a window by a few pixels to keep it on screen.
    const QPoint offCentre = w->geometry().center() - FirstRect().center();
    // manhattanLength adds the absolute offsets, so an offset of (3,1) passes and (3,2) fails.
    EXPECT_LE(offCentre.manhattanLength(), 4) << offCentre.x() << "," << offCentre.y();
    // Taken now, while the window is open, because the Bounds written at close must record this
    // same position (checked below).
    const QPoint placed = w->pos();
    // startsWith, because the title may go on after the version text.
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("Vorlix  Version  ") + QString::fromStdString(GetVersionText(2))));
    EXPECT_EQ(Parts(*w).suiPanel3->caption(), QStringLiteral("Größe egal"));
    EXPECT_EQ(Parts(*w).suiPanel4->caption(), QStringLiteral("Attribute egal"));
    EXPECT_TRUE(Parts(*w).suiPanel2->isRolled());
    EXPECT_TRUE(Parts(*w).pnl1->isVisible());
    EXPECT_EQ(Parts(*w).pnl1->width(), 182);
    EXPECT_TRUE(w->HintsShown());
    EXPECT_TRUE(Parts(*w).iShowHint->isChecked());
    EXPECT_FALSE(Parts(*w).iExplorer->isChecked());
    EXPECT_FALSE(Parts(*w).iLoadMarkwerk->isVisible());
    EXPECT_EQ(Parts(*w).suiEdit1->text(), QStringLiteral("Geben Sie Datei-Namen hier ein"));
    EXPECT_EQ(Parts(*w).suiEdit3->text(), QStringLiteral("Geben Sie Datei-Namen hier ein"));
    EXPECT_EQ(Parts(*w).suiEdit2->text(), QStringLiteral("Geben Sie zu suchenden Text hier ein"));
    // The result store exists while the window is open and is released on close (checked after
    // close).
    ASSERT_NE(w->Store(), nullptr);

    // The drive list: every mount point, each after a blank, panel rolled into folder mode.
    const std::vector<std::string> mounts = MountPoints();
    // One list entry per mount point, in the order MountPoints returns them.
    ASSERT_EQ(Parts(*w).suiCheckGroup2->count(), static_cast<int>(mounts.size()));
    for (size_t i = 0; i < mounts.size(); ++i) {
        EXPECT_EQ(Parts(*w).suiCheckGroup2->item(static_cast<int>(i))->text(), " " + QString::fromStdString(mounts[i]));
        EXPECT_EQ(Parts(*w).suiCheckGroup2->item(static_cast<int>(i))->checkState(), Qt::Unchecked);
    }
    // The open height grows by 22 for each mount point: with 3 mount points it is 22*3+40 = 106.
    EXPECT_EQ(Parts(*w).suiPanel5->openHeight(), 22 * static_cast<int>(mounts.size()) + 40);
    EXPECT_TRUE(Parts(*w).suiPanel5->isRolled());
    EXPECT_TRUE(Parts(*w).suiPanel6->isEnabled());
    EXPECT_EQ(Parts(*w).suiPanel1->caption(), QStringLiteral("Dateien suchen: "));

    // Nothing is written before closing; then all keys, in their order.
    EXPECT_FALSE(fs::exists(IniPath()));
    // Closing is what writes the settings file; the check just above shows that nothing exists
    // before this.
    w->close();
    EXPECT_EQ(w->Store(), nullptr);
    std::istringstream in(Ini());
    std::string line;
    // The first line must be the section header, before any key.
    std::getline(in, line);
    EXPECT_EQ(line, "[Form1]");
    for (const char* key : kKeys) {
        // ASSERT rather than EXPECT: a file that ends early stops the test here instead of
        // comparing stale lines.
        ASSERT_TRUE(std::getline(in, line)) << key;
        // The key is the text before the first '='; a line without '=' has npos from find, so the
        // whole line is compared and fails.
        EXPECT_EQ(line.substr(0, line.find('=')), key);
    }
    // Later settings in sections of their own; the date panel rolled up, its days today.
    std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Both dates are written as today's date when nothing was set, in ISO form, such as
    // 2024-02-29.
    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    EXPECT_EQ(rest, "[Dokumente]\nDurchsuchen=0\n"
                    "[Datum]\nEingeklappt=1\nZeit=0\nVonAktiv=0\nVon=" + today + "\nBisAktiv=0\nBis=" + today + "\n");
    EXPECT_EQ(Parts(*w).suiPanelDate->caption(), QStringLiteral("Datum egal"));
    // Bounds is x;y;width;height;state; with a trailing semicolon; state 0 here for a normal
    // window, and 2 after maximising in MaximisedCloseReopensMaximised.
    EXPECT_EQ(Value("Bounds"), QStringLiteral("%1;%2;%3;%4;0;")
                                   .arg(placed.x())
                                   .arg(placed.y())
                                   .arg(FirstRect().width())
                                   .arg(FirstRect().height())
                                   .toStdString());
    // The edit shows its prompt, but the prompt is not stored: the value is empty.
    EXPECT_EQ(Value("suiEdit1text"), "");
    EXPECT_EQ(Value("suiPanel3pushed"), "1");
    EXPECT_EQ(Value("ShowHint"), "1");
    EXPECT_EQ(Value("F2"), "1");
}

// A full settings file is loaded, checked on the widgets, then written back unchanged, apart from
// the two values that follow the layout.
TEST_F(MainWindow, EveryKeyRoundTrips)
{
    // A folder name with a non-ASCII letter checks that the path survives both reading and
    // writing.
    const std::string folder = home.dir().mkdir("Ordner mit Ä");
    const std::string stored = "[Form1]\n"
                               "Bounds=40;30;700;500;0;\n"
                               "suiEdit1text=*.cpp;*.h\n"
                               "suiEdit2text=Grüße\n"
                               "suiEdit3text=*.o\n"
                               "Path=" + folder + "\n"
                               "ShellTreeWidth=150\n"
                               "MinFileSize=10\n"
                               "MaxFileSize=2048\n"
                               "cbHidden=1\n"
                               "suiPanel3pushed=0\n"
                               "suiPanel4pushed=0\n"
                               "ShellTreeExpand=1\n"
                               "ShellTreeFiles=1\n"
                               "cbCase=1\n"
                               "ShowHint=0\n"
                               "F2=0\n"
                               "PatternCase=1\n"
                               "lv1Columns=230;300;120;95;70;\n"
                               "[Dokumente]\n"
                               "Durchsuchen=1\n"
                               "[Datum]\n"
                               "Eingeklappt=0\n"
                               "Zeit=3\n"
                               "VonAktiv=1\n"
                               "Von=2024-02-29\n"
                               "BisAktiv=0\n"
                               "Bis=1999-12-31\n";
    WriteIni(stored);
    auto w = Open();
    EXPECT_EQ(w->pos(), QPoint(40, 30));
    EXPECT_EQ(w->size(), QSize(700, 500));
    EXPECT_EQ(Parts(*w).suiEdit1->text(), QStringLiteral("*.cpp;*.h"));
    EXPECT_EQ(Parts(*w).suiEdit2->text(), QStringLiteral("Grüße"));
    // The stored folder exists, so the tree selects it.
    EXPECT_EQ(Parts(*w).JamShellTree1->SelectedFolder(), folder);
    EXPECT_EQ(Parts(*w).edMinSize->value(), 10);
    EXPECT_EQ(Parts(*w).edMaxSize->value(), 2048);
    EXPECT_TRUE(Parts(*w).cbHidden->isChecked());
    EXPECT_EQ(Parts(*w).suiPanel3->caption(), QStringLiteral("Größe"));
    EXPECT_EQ(Parts(*w).suiPanel4->caption(), QStringLiteral("Attribute"));
    EXPECT_TRUE(Parts(*w).JamShellTree1->ExpandOnSelected());
    EXPECT_TRUE(Parts(*w).iExpand->isChecked());
    EXPECT_TRUE(Parts(*w).JamShellTree1->ShowFiles());
    EXPECT_TRUE(Parts(*w).iShowFiles->isChecked());
    EXPECT_TRUE(Parts(*w).cbCase->isChecked());
    EXPECT_FALSE(w->HintsShown());
    // F2=0 hides the folder side, and ShowHint=0 turns the hints off.
    EXPECT_FALSE(Parts(*w).pnl1->isVisible());
    EXPECT_TRUE(Parts(*w).cbCasePattern->isChecked());
    EXPECT_TRUE(Parts(*w).cbDocuments->isChecked());
    EXPECT_EQ(Parts(*w).suiPanelDate->caption(), QStringLiteral("Datum"));
    // Zeit=3 selects the entry shown as "Erstellt".
    EXPECT_EQ(Parts(*w).cbDateKind->currentText(), QStringLiteral("Erstellt"));
    EXPECT_TRUE(Parts(*w).cbDateFrom->isChecked());
    // The stored ISO date is shown in day.month.year form.
    EXPECT_EQ(Parts(*w).deDateFrom->text(), QStringLiteral("29.02.2024"));
    EXPECT_FALSE(Parts(*w).cbDateTo->isChecked());
    // BisAktiv=0 disables the field, yet the stored date is still loaded into it (next check) and
    // written back.
    EXPECT_FALSE(Parts(*w).deDateTo->isEnabled());
    EXPECT_EQ(Parts(*w).deDateTo->date(), QDate(1999, 12, 31));
    const QHeaderView* header = Parts(*w).lv1->horizontalHeader();
    // Column 1 is left out: its width follows the free space, and its written value is read back
    // below.
    for (const auto& [column, width] : {std::pair{0, 230}, {2, 120}, {3, 95}, {4, 70}})
        EXPECT_EQ(header->sectionSize(column), width) << column;
    // The list's row count changing keeps the widths.
    Parts(*w).lv1Model->SetItemCount(3);
    EXPECT_EQ(header->sectionSize(0), 230);
    w->close();

    // What comes back is what went in, except the widths that follow the layout.
    std::string expected = stored;
    // Replaces the text between "key=" and the end of its line; for "ShellTreeWidth=150\n", at
    // points just past '=' and the length 3 covers "150". The key must be present in stored.
    const auto replace = [&expected](const std::string& key, const std::string& value) {
        const size_t at = expected.find(key + "=") + key.size() + 1;
        expected.replace(at, expected.find('\n', at) - at, value);
    };
    // The tree's width depends on the layout, so the expected value is read from the widget after
    // close.
    replace("ShellTreeWidth", std::to_string(Parts(*w).JamShellTree1->width()));
    replace("lv1Columns", "230;" + std::to_string(header->sectionSize(1)) + ";120;95;70;");
    EXPECT_EQ(Ini(), expected);
}

// A window closed while maximised stores state 2 and opens maximised again. Restoring it gives the
// size it had before maximising.
TEST_F(MainWindow, MaximisedCloseReopensMaximised)
{
    {
        auto w = Open();
        w->showMaximized();
        // Gives the window system time to apply the maximised state before it is checked.
        QTest::qWait(50);
        ASSERT_TRUE(w->isMaximized());
        w->close();
    }
    const std::string bounds = Value("Bounds");
    // The last three characters hold the state field and its semicolons.
    EXPECT_EQ(bounds.substr(bounds.size() - 3), ";2;");
    auto w = Open();
    EXPECT_TRUE(w->isMaximized());
    w->showNormal();
    QTest::qWait(50);
    // The normal geometry stored with the maximised state is the one from before maximising, here
    // the first-start size.
    EXPECT_EQ(w->geometry().size(), FirstRect().size());
}

// Missing or non-numeric fields in Bounds and lv1Columns leave the default for that field alone
// while the fields that do parse still apply.
TEST_F(MainWindow, MalformedFieldsKeepCurrentValues)
{
    // The defaults that a field which fails to parse falls back to.
    const QRect d = FirstRect();
    const struct {
        const char* bounds;
        QPoint pos;
        QSize size;
    } cases[] = {
        {"100;x;700;;", {100, d.y()}, {700, d.height()}},
        {"10;20;", {10, 20}, d.size()},
        {"10;20;600;400;1;", {10, 20}, {600, 400}}, // a minimised window comes back normal
        {";;;;", d.topLeft(), d.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bounds);
        // In lv1Columns, column 0 gets 250, column 1 is empty, column 2 is "abc", column 3 gets
        // 120, and column 4 has no entry.
        WriteIni(std::string("[Form1]\nBounds=") + c.bounds + "\nlv1Columns=250;;abc;120;\n");
        auto w = Open();
        EXPECT_EQ(w->pos(), c.pos);
        EXPECT_EQ(w->size(), c.size);
        EXPECT_FALSE(w->isMinimized());
        const QHeaderView* header = Parts(*w).lv1->horizontalHeader();
        EXPECT_EQ(header->sectionSize(0), 250);
        // A second window from the same program path is constructed but never shown, and supplies
        // the default widths to compare with.
        EXPECT_EQ(header->sectionSize(2), Parts(TfrmVorlix(program, "")).lv1->horizontalHeader()->sectionSize(2));
        EXPECT_EQ(header->sectionSize(3), 120);
        EXPECT_EQ(header->sectionSize(4), Parts(TfrmVorlix(program, "")).lv1->horizontalHeader()->sectionSize(4));
    }
}

// Where the tree starts: an existing argument folder beats the stored Path; a missing one falls
// back to Path; with neither existing, nothing is selected and the caption ends after the colon.
TEST_F(MainWindow, StartFolderFromArgumentPathOrNeither)
{
    const std::string stored = home.dir().mkdir("gespeichert");
    const std::string given = home.dir().mkdir("mit Leerzeichen");
    const std::string gone = home.dir() / "weg";
    const struct {
        std::string path, arg, expected;
    } cases[] = {
        {stored, "\"" + given + "\"", given}, // quoted as a launcher may pass it
        {stored, given, given},
        {stored, "\"" + gone + "\"", stored},
        {gone, "", ""},
        {gone, gone, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " | " + c.arg);
        // Only Path is stored; every other key takes its default.
        WriteIni("[Form1]\nPath=" + c.path + "\n");
        auto w = Open(c.arg);
        EXPECT_EQ(Parts(*w).JamShellTree1->SelectedFolder(), c.expected);
        EXPECT_EQ(Parts(*w).suiPanel1->caption(), QStringLiteral("Dateien suchen: ") + QString::fromStdString(c.expected));
    }
}

TEST_F(MainWindow, EditsShowPromptsAndAnswerEnterAndEscape)
{
    auto w = Open();
    // Focus changes only produce focus events in the active window, and the prompt handling
    // depends on them.
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    const QString namePrompt = QStringLiteral("Geben Sie Datei-Namen hier ein");

    Parts(*w).suiEdit1->setFocus();
    EXPECT_EQ(Parts(*w).suiEdit1->text(), QString()); // entering empties the prompt
    Parts(*w).suiEdit3->setFocus();
    EXPECT_EQ(Parts(*w).suiEdit1->text(), namePrompt); // left empty: the prompt is back

    QTest::keyClicks(Parts(*w).suiEdit3, QStringLiteral("*.bak"));
    Parts(*w).suiEdit2->setFocus();
    // Typed text is kept when focus leaves; only an empty edit gets its prompt back.
    EXPECT_EQ(Parts(*w).suiEdit3->text(), QStringLiteral("*.bak"));

    QTest::keyClick(Parts(*w).suiEdit2, Qt::Key_Escape); // Escape empties even a prompt
    EXPECT_EQ(Parts(*w).suiEdit2->text(), QString());
    QTest::keyClicks(Parts(*w).suiEdit2, QStringLiteral("Text"));
    // Return and the keypad's Enter both run the search, so the count reaches 2.
    QTest::keyClick(Parts(*w).suiEdit2, Qt::Key_Return);
    QTest::keyClick(Parts(*w).suiEdit2, Qt::Key_Enter);
    EXPECT_EQ(w->searches, 2);
    // Running the search leaves the typed text in place.
    EXPECT_EQ(Parts(*w).suiEdit2->text(), QStringLiteral("Text"));
    Parts(*w).ToolButton2->click();
    EXPECT_EQ(w->searches, 3);
    Parts(*w).ToolButton1->click(); // not the search command
    EXPECT_EQ(w->searches, 3);

    w->close();
    // suiEdit1 showed its prompt when the window closed, so the stored value is empty.
    EXPECT_EQ(Value("suiEdit1text"), "");
    EXPECT_EQ(Value("suiEdit2text"), "Text");
    EXPECT_EQ(Value("suiEdit3text"), "*.bak");
    // Reassigning w destroys the first window before the new one reads the file.
    w = Open();
    // The empty stored value brings the prompt back.
    EXPECT_EQ(Parts(*w).suiEdit1->text(), namePrompt);
}

// Each click toggles between the open caption and the one ending in " egal"; three rounds show
// that repeated toggles do not add height.
TEST_F(MainWindow, RollUpCaptionsToggleWithoutGrowing)
{
    auto w = Open();
    for (RollUpPanel* panel : {Parts(*w).suiPanel3, Parts(*w).suiPanel4}) {
        const QString base = panel == Parts(*w).suiPanel3 ? QStringLiteral("Größe") : QStringLiteral("Attribute");
        // Height at the start, when both panels are rolled up (as the first-start test shows).
        const int rolledHeight = panel->height();
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(panel->rollButton(), Qt::LeftButton);
            EXPECT_EQ(panel->caption(), base);
            EXPECT_GT(panel->height(), rolledHeight);
            QTest::mouseClick(panel->rollButton(), Qt::LeftButton);
            EXPECT_EQ(panel->caption(), base + QStringLiteral(" egal"));
            EXPECT_EQ(panel->height(), rolledHeight);
        }
    }
}

// Opening the drive panel switches to drive mode: the tree is disabled and the captions change.
// Rolling it up again restores the folder selection.
TEST_F(MainWindow, DriveModeDisablesTheTree)
{
    const std::string folder = home.dir().mkdir("hier");
    auto w = Open(folder);
    QTest::mouseClick(Parts(*w).suiPanel5->rollButton(), Qt::LeftButton);
    EXPECT_FALSE(Parts(*w).suiPanel5->isRolled());
    EXPECT_FALSE(Parts(*w).JamShellTree1->isEnabled());
    EXPECT_EQ(Parts(*w).suiPanel6->caption(), QStringLiteral("Deaktiviert"));
    EXPECT_EQ(Parts(*w).suiPanel1->caption(), QStringLiteral("Dateien suchen : Mehrere Laufwerke"));
    // Open, the panel takes the height computed from the number of mount points.
    EXPECT_EQ(Parts(*w).suiPanel5->height(), Parts(*w).suiPanel5->openHeight());

    QTest::mouseClick(Parts(*w).suiPanel5->rollButton(), Qt::LeftButton);
    EXPECT_TRUE(Parts(*w).JamShellTree1->isEnabled());
    EXPECT_EQ(Parts(*w).suiPanel6->caption(), QStringLiteral("Normale Ordner-Auswahl"));
    EXPECT_EQ(Parts(*w).suiPanel1->caption(), QStringLiteral("Dateien suchen: ") + QString::fromStdString(folder));
    // The folder from before drive mode is selected again.
    EXPECT_EQ(Parts(*w).JamShellTree1->SelectedFolder(), folder);
}

TEST_F(MainWindow, SelectedFolderIsShownOnceItsParentsHaveLoaded)
{
    // The 60 sibling folders next to d make the tree taller than its view, so the visibility check
    // below has to scroll to mean anything.
    const std::string deep = home.dir().mkdir("a/b/c/d");
    for (int i = 0; i < 60; ++i)
        home.dir().mkdir("a/b/c/f" + std::to_string(100 + i));
    auto w = Open(deep);
    const QFileSystemModel* model = Parts(*w).JamShellTree1->fileModel();
    // QFileSystemModel loads folders in the background, so this polls for up to 5000 ms until d is
    // current and its row lies inside the viewport.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const QModelIndex current = Parts(*w).JamShellTree1->currentIndex();
        return model->filePath(current) == QString::fromStdString(deep)
            && Parts(*w).JamShellTree1->viewport()->rect().intersects(Parts(*w).JamShellTree1->visualRect(current));
    }, 5000));
}

// Menu items change the window and the tree, closing stores their states, and the folder menu
// entry survives into the next start.
TEST_F(MainWindow, MenuCommands)
{
    const std::string folder = home.dir().mkdir("x");
    auto w = Open(folder);
    // Folder side: F2 hides and shows it; the state is saved.
    Parts(*w).iShowExpl->trigger();
    EXPECT_FALSE(Parts(*w).pnl1->isVisible());
    Parts(*w).iShowExpl->trigger();
    EXPECT_TRUE(Parts(*w).pnl1->isVisible());
    // Three triggers leave the folder side hidden, which is why F2 is stored as 0 below.
    Parts(*w).iShowExpl->trigger();

    Parts(*w).iShowHint->trigger();
    EXPECT_FALSE(w->HintsShown());
    Parts(*w).iExpand->trigger();
    EXPECT_TRUE(Parts(*w).JamShellTree1->ExpandOnSelected());
    Parts(*w).iShowFiles->trigger();
    EXPECT_TRUE(Parts(*w).JamShellTree1->ShowFiles());

    // The folder menu entry: written, then found at the next start.
    Parts(*w).iExplorer->trigger();
    EXPECT_TRUE(FolderMenuEntry::Exists());
    // Closing through the menu writes the settings like any other close.
    Parts(*w).iClose->trigger();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(Value("F2"), "0");
    EXPECT_EQ(Value("ShowHint"), "0");
    EXPECT_EQ(Value("ShellTreeExpand"), "1");
    EXPECT_EQ(Value("ShellTreeFiles"), "1");

    // The new window reads its checkbox state from whether the entry exists, so it starts checked.
    w = Open();
    EXPECT_TRUE(Parts(*w).iExplorer->isChecked());
    Parts(*w).iExplorer->trigger();
    // Unchecking removes the entry again.
    EXPECT_FALSE(FolderMenuEntry::Exists());
}

TEST_F(MainWindow, CaseBoxesStayBesideTheirEdits)
{
    auto w = Open();
    // 814 and 1000 are ordinary widths; 1800 checks that the edit stops growing at 700 while the
    // box stays 16 pixels after it.
    for (const int width : {814, 1000, 1800}) {
        w->resize(width, 560);
        // Lets the layout apply the new size before positions are read.
        QApplication::processEvents();
        EXPECT_EQ(Parts(*w).cbCase->x(), Parts(*w).suiEdit1->x() + Parts(*w).suiEdit1->width() + 16) << width;
        EXPECT_EQ(Parts(*w).cbCasePattern->x(), Parts(*w).suiEdit2->x() + Parts(*w).suiEdit2->width() + 16) << width;
        EXPECT_LE(Parts(*w).suiEdit1->width(), 700);
        // The criteria do not run into the panels on the right.
        EXPECT_LE(Parts(*w).cbCase->geometry().right(), Parts(*w).suiPanel3->x()) << width;
    }
}

// A stored tree width does not change the folder side: it keeps the 182 pixels of a first start.
TEST_F(MainWindow, StoredTreeWidthLeavesTheFolderSideAtItsDesignWidth)
{
    WriteIni("[Form1]\nShellTreeWidth=400\n");
    auto w = Open();
    EXPECT_EQ(Parts(*w).pnl1->width(), 182);
}

TEST_F(MainWindow, MarkwerkItemOnlyWhenTheEditorIsBesideTheProgram)
{
    // An executable file next to the program path turns the item on; without it the item is hidden
    // (see the first-start test).
    home.dir().write("bin/Markwerk", "#!/bin/sh\n");
    fs::permissions(home.dir() / "bin/Markwerk", fs::perms::owner_all);
    auto w = Open();
    EXPECT_TRUE(Parts(*w).iLoadMarkwerk->isVisible());
}

// Each control has the listed accessible name, and the result list offers a table interface with
// its column captions.
TEST_F(MainWindow, ControlsCarryAccessibleNames)
{
    auto w = Open();
    const std::pair<QWidget*, const char*> named[] = {
        {Parts(*w).suiEdit1, "Datei Namen"},          {Parts(*w).suiEdit3, "Ausschließen"},
        {Parts(*w).suiEdit2, "Text in Datei"},        {Parts(*w).edMinSize, "Mindestgröße in kb"},
        {Parts(*w).edMaxSize, "Maximale Größe in kb"}, {Parts(*w).cbHidden, "Versteckte Dateien und Ordner einbeziehen"},
        {Parts(*w).suiCheckGroup1, "Attribute"},      {Parts(*w).suiCheckGroup2, "Mehrere Laufwerke"},
        {Parts(*w).JamShellTree1, "Normale Ordner-Auswahl"}, {Parts(*w).ToolButton2, "Dateien suchen"},
        {Parts(*w).ToolButton6, "Datum"},             {Parts(*w).pnl3, "Hex-Dump"},
    };
    for (const auto& [widget, name] : named) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(iface, nullptr) << name;
        EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(name));
    }
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(Parts(*w).lv1);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->tableInterface(), nullptr);
    // Five columns, because no text search has run and so there is no sixth column for the places.
    EXPECT_EQ(list->tableInterface()->columnCount(), 5);
    EXPECT_EQ(list->tableInterface()->columnDescription(3), QStringLiteral("Größe"));
}
