// Saved searches in the real window: saved and opened through the menu, a file that
// cannot be read, what the window cannot show, and a file named on the command line.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QStatusBar>

#include "EnvVar.h"
#include "SearchWindow.h"
#include "dialogs/SavedSearchDialog.h"
#include "mainwindow/CriteriaPanel.h"
#include "platform/MountPoints.h"
#include "search/SavedSearch.h"

using namespace vorlix;
using vorlix::test::Parts;
using Strings = std::vector<std::string>;

namespace {

// The window as the program makes it; counts the searches instead of running them.
class CountingWindow : public TfrmVorlix {
public:
    using TfrmVorlix::TfrmVorlix;
    void suiButton1Click() override { ++searches; }
    int searches = 0;
};

class SavedSearchWindow : public test::SearchWindow {
protected:
    // The Answer hook captures this, so it is cleared before the fixture goes away; otherwise a
    // later dialog in another test would call into a destroyed fixture.
    void TearDown() override
    {
        SavedSearchDialogHook = nullptr;
        SearchWindow::TearDown();
    }
    // An empty argument opens the window with no command-line file; the wait makes sure the window
    // is shown before a test triggers menu actions on it.
    std::unique_ptr<CountingWindow> OpenCounting(const std::string& argument = {})
    {
        auto w = std::make_unique<CountingWindow>(program, argument);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    // Takes the first CriteriaPanel child and dereferences it, so the window must contain one.
    static CriteriaPanel& Criteria(const TfrmVorlix& w) { return *w.findChild<CriteriaPanel*>(); }
    // The dialog answers with this name, typed or chosen; nothing cancels it.
    void Answer(const QString& name)
    {
        // Each dialog's title is recorded and its filter checked; an empty name rejects the
        // dialog, which is how the tests cancel.
        SavedSearchDialogHook = [this, name](QFileDialog& d) {
            dialogs.push_back(d.windowTitle());
            EXPECT_EQ(d.nameFilters(), QStringList{QStringLiteral("Gespeicherte Suchen (*.vorlix-suche)")});
            if (name.isEmpty()) {
                d.reject();
                return;
            }
            // A relative name such as "meine" lands in the test tree; an absolute name like the
            // full saved path or "/proc/neu" ignores this directory.
            d.setDirectory(QString::fromStdString(tree.path()));
            d.selectFile(name);
            // accept is virtual, so this still reaches QFileDialog's override; that is what turns
            // "meine" into "meine.vorlix-suche" in the first test.
            static_cast<QDialog&>(d).accept(); // the dialog's own accept: default suffix and all
        };
    }
    // Every control away from its default.
    static void SetEverything(TfrmVorlix& w, const std::string& folder)
    {
        const test::WindowParts p = Parts(w);
        p.suiEdit1->setText(QStringLiteral("*.txt;*.md"));
        p.suiEdit3->setText(QStringLiteral("alt*"));
        p.suiEdit2->setText(QStringLiteral("Grüße"));
        p.cbCase->setChecked(true);
        p.cbCasePattern->setChecked(true);
        p.cbDocuments->setChecked(true);
        p.cbHidden->setChecked(true);
        p.suiPanel3->setRolled(false);
        p.edMinSize->setValue(3);
        p.edMaxSize->setValue(2048);
        p.suiPanel4->setRolled(false);
        // Items 0 and 2 are ticked and item 1 is left off, so a round trip that shifted or lost a
        // position would show.
        p.suiCheckGroup1->item(0)->setCheckState(Qt::Checked);
        p.suiCheckGroup1->item(2)->setCheckState(Qt::Checked);
        p.suiPanelDate->setRolled(false);
        p.cbDateKind->setCurrentIndex(2);
        p.cbDateFrom->setChecked(true);
        p.deDateFrom->setDate(QDate(2024, 3, 31));
        p.cbDateTo->setChecked(true);
        p.deDateTo->setDate(QDate(2024, 10, 27));
        // Checked here so a folder the tree cannot select fails at its source rather than as a
        // later criteria mismatch.
        EXPECT_TRUE(p.JamShellTree1->SetSelectedFolder(folder));
    }

    // Titles of every dialog the hook answered, in order; never cleared within a test.
    std::vector<QString> dialogs;
};

} // namespace

TEST_F(SavedSearchWindow, SavedThenOpenedGivesTheSameCriteriaAndControls)
{
    const std::string folder = tree.mkdir("start");
    auto w = OpenCounting();
    SetEverything(*w, folder);
    // Both the panel inputs and the built criteria are kept, because the open must restore the
    // controls as well as what a search would use.
    const CriteriaInputs shown = Criteria(*w).Inputs();
    const myFFRecr criteria = w->FillCriteria();

    // Saved under a name typed without its ending.
    Answer(QStringLiteral("meine"));
    Parts(*w).iSaveSearch->trigger();
    EXPECT_EQ(dialogs, std::vector<QString>{QStringLiteral("Suche speichern")});
    const std::string file = tree / "meine.vorlix-suche";
    std::string error;
    EXPECT_EQ(LoadSearchFile(file, error), criteria) << error;
    // Saving alone must not start a search.
    EXPECT_EQ(w->searches, 0);

    // Everything back to a first start, another folder; then opened.
    Criteria(*w).SetInputs(CriteriaInputs{});
    // The dates are set away from the saved ones as well, so restored dates cannot pass just
    // because they were left over.
    Parts(*w).deDateFrom->setDate(QDate(2001, 1, 1));
    Parts(*w).deDateTo->setDate(QDate(2002, 2, 2));
    Parts(*w).JamShellTree1->SetSelectedFolder(tree.path());
    // Guards against a vacuous test: if resetting changed nothing, the reopen would prove nothing.
    ASSERT_NE(w->FillCriteria(), criteria);
    Answer(QString::fromStdString(file));
    Parts(*w).iOpenSearch->trigger();
    EXPECT_EQ(dialogs.back(), QStringLiteral("Suche öffnen"));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Criteria(*w).Inputs(), shown);
    EXPECT_EQ(w->FillCriteria(), criteria);
    EXPECT_EQ(Parts(*w).suiPanelDate->caption(), QStringLiteral("Datum"));
    // Opening through the menu starts exactly one search.
    EXPECT_EQ(w->searches, 1);
    EXPECT_EQ(Parts(*w).sb1->currentMessage().toStdString(), "Gespeicherte Suche: " + file);

    // Cancelled: nothing opened.
    Answer(QString());
    Parts(*w).iOpenSearch->trigger();
    // A cancelled open leaves the count at one, so nothing was loaded or searched.
    EXPECT_EQ(w->searches, 1);
}

TEST_F(SavedSearchWindow, OpenedSearchSearchesExactlyItsFolders)
{
    const Strings mounts = MountPoints();
    ASSERT_FALSE(mounts.empty());
    const std::string a = tree.mkdir("a"), b = tree.mkdir("b");
    auto w = OpenCounting();
    // Counted before any open, so the check at the end of each case measures only the folders that
    // case added.
    const int mountItems = Parts(*w).suiCheckGroup2->count();
    const struct {
        Strings folders;
        bool driveList;
    } cases[] = {
        {{mounts.front(), a, b}, true}, // a mount point ticked, the others added to the list
        {{tree / "weg"}, true},         // the tree cannot select it; the search reports it missing
        {{b, mounts.front()}, true},
        {{a}, false},
        {{}, false},                    // none is the root, as in the window
    };
    int searches = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folders.empty() ? "none" : c.folders.back());
        myFFRecr saved;
        saved.Folders = c.folders;
        std::string error;
        ASSERT_TRUE(SaveSearchFile(tree / "ordner.vorlix-suche", saved, error)) << error;
        ASSERT_TRUE(w->OpenSavedSearch(tree / "ordner.vorlix-suche"));
        EXPECT_EQ(w->searches, ++searches);
        // Unrolled means the drive list was needed to show the folders.
        EXPECT_EQ(!Parts(*w).suiPanel5->isRolled(), c.driveList);
        const Strings searched = w->FillCriteria().Folders;
        if (c.folders.empty()) {
            EXPECT_EQ(searched, Strings{"/"});
        } else if (c.folders.size() == 2) {
            EXPECT_EQ(searched, (Strings{mounts.front(), b})); // mount points in the order of the list
        } else {
            EXPECT_EQ(searched, c.folders);
        }
        // Folders added for one search leave the list with the next.
        const int added = c.driveList ? static_cast<int>(c.folders.size())
                - static_cast<int>(std::count(c.folders.begin(), c.folders.end(), mounts.front())) : 0;
        // Equal to mountItems + added, not a running total, so items from the previous case were
        // removed.
        EXPECT_EQ(Parts(*w).suiCheckGroup2->count(), mountItems + added);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(SavedSearchWindow, UnreadableFileChangesNothing)
{
    const std::string folder = tree.mkdir("start");
    auto w = OpenCounting();
    SetEverything(*w, folder);
    const CriteriaInputs shown = Criteria(*w).Inputs();
    const myFFRecr criteria = w->FillCriteria();
    const std::string good = "[Vorlix-Suche]\nVersion=1\nText=neu\nOrdner=/\n";
    const struct {
        const char* name;
        std::string text; // nothing: no file
    } files[] = {
        {"fehlt.vorlix-suche", {}},
        {"fremd.vorlix-suche", "Hallo\n"},
        {"neuer.vorlix-suche", "[Vorlix-Suche]\nVersion=2\nText=neu\n"},
        {"unbekannt.vorlix-suche", good + "Farbe=blau\n"},
        {"kaputt.vorlix-suche", good + "Mindestgröße=viel\n"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        // An empty text means the file is never written, which covers the missing-file case.
        const std::string path = f.text.empty() ? tree / f.name : tree.write(f.name, f.text);
        std::string error;
        // The loader's own error text is kept so the window's message can be checked to contain
        // it.
        ASSERT_FALSE(LoadSearchFile(path, error));
        messages.clear();
        EXPECT_FALSE(w->OpenSavedSearch(path));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].contains(QString::fromStdString(error))) << messages[0].toStdString();
        // After each failure the controls, the criteria and the search count must still match what
        // SetEverything set.
        EXPECT_EQ(Criteria(*w).Inputs(), shown);
        EXPECT_EQ(w->FillCriteria(), criteria);
        EXPECT_EQ(w->searches, 0);
    }

    // A file that cannot be written is said.
    messages.clear();
    // Files under /proc cannot be created, so the save must fail; the message begins with the path
    // after the suffix was added.
    Answer(QStringLiteral("/proc/neu"));
    Parts(*w).iSaveSearch->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("/proc/neu.vorlix-suche: "))) << messages[0].toStdString();
}

TEST_F(SavedSearchWindow, WhatTheControlsCannotHoldIsWidenedAndSaid)
{
    // Fixing the zone makes the day boundary, and so the expected timestamps, the same on every
    // machine.
    const test::TimeZone berlin("Europe/Berlin");
    auto w = OpenCounting();
    myFFRecr saved;
    // 1500 bytes is 1.46 kb: the minimum widens down to 1.
    saved.MinSize = 1500;   // 1.46 kb
    // 3000 bytes is 2.93 kb: the maximum widens up to 3.
    saved.MaxSize = 3000;   // 2.93 kb
    saved.RecurseDirs = false;
    saved.Date.From = 1705316400; // 2024-01-15 12:00 in Berlin
    saved.Folders = {tree.path()};
    std::string error;
    ASSERT_TRUE(SaveSearchFile(tree / "s.vorlix-suche", saved, error)) << error;
    ASSERT_TRUE(w->OpenSavedSearch(tree / "s.vorlix-suche"));
    EXPECT_EQ(Parts(*w).edMinSize->value(), 1);
    EXPECT_EQ(Parts(*w).edMaxSize->value(), 3);
    EXPECT_EQ(Parts(*w).deDateFrom->date(), QDate(2024, 1, 15));
    // 1705273200 is 43200 seconds (12 h) before the saved noon, midnight starting that day in
    // Berlin.
    EXPECT_EQ(w->FillCriteria().Date.From, 1705273200);
    const QString note = Parts(*w).sb1->currentMessage();
    for (const char* part : {"Größe auf ganze kb", "auch in Unterordnern", "Datum auf ganze Tage"})
        EXPECT_TRUE(note.contains(QString::fromUtf8(part))) << note.toStdString();
    // The one folder fits the tree, so no note about folders is expected.
    EXPECT_FALSE(note.contains(QStringLiteral("Ordner in"))) << note.toStdString();
}

TEST_F(SavedSearchWindow, SavedSearchOnTheCommandLineIsSearchedAtOnce)
{
    // With the pattern "*.txt" searched recursively, a.txt and unten/c.txt match and b.md does
    // not, giving the two hits waited for.
    tree.write("a.txt", "x");
    tree.write("b.md", "x");
    tree.write("unten/c.txt", "x");
    myFFRecr saved;
    saved.IncludeMasks = "*.txt";
    saved.Folders = {tree.path()};
    std::string error;
    ASSERT_TRUE(SaveSearchFile(tree / "texte.vorlix-suche", saved, error)) << error;

    // In quotes, as a file manager may pass it.
    auto w = std::make_unique<TfrmVorlix>(program, "\"" + (tree / "texte.vorlix-suche") + "\"");
    w->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->Store()->Count() == 2; }, 10000));
    EXPECT_EQ(Hits(*w), (Strings{"a.txt", "unten/c.txt"}));
    EXPECT_EQ(Parts(*w).suiEdit1->text(), QStringLiteral("*.txt"));
    EXPECT_TRUE(messages.empty());

    // Handed over while a search runs: opened and searched once that one is done.
    saved.IncludeMasks = "*.md";
    ASSERT_TRUE(SaveSearchFile(tree / "md.vorlix-suche", saved, error)) << error;
    Parts(*w).suiEdit1->setText(QStringLiteral("*"));
    // The search is held at its first step while the second file is handed over, so the handover
    // happens during a busy search.
    SearchHeldAt(*w, [](const SearchStep&) { return true; },
                 [&] { w->OpenSavedSearchWhenFree(tree / "md.vorlix-suche"); });
    // The controls change first; the second wait then needs the search to be finished with the
    // single md hit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Parts(*w).suiEdit1->text() == QStringLiteral("*.md"); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Search().Busy() && w->Store()->Count() == 1; }, 10000));
    EXPECT_EQ(Hits(*w), (Strings{"b.md"}));

    // A folder whose name ends so is still a folder.
    const std::string folder = tree.mkdir("alt.vorlix-suche");
    // The argument names an existing folder, so it is selected rather than read as a saved search.
    auto c = OpenCounting(folder);
    EXPECT_EQ(Parts(*c).JamShellTree1->SelectedFolder(), folder);
    // The short wait gives any queued search start a chance to run before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(c->searches, 0);
}
