// The date panel of the real window: the criteria it gives, its quick choices and
// what the settings file keeps of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include "EnvVar.h"
#include "WindowParts.h"
#include "XdgHome.h"
#include "mainwindow/RollUpPanel.h"
#include "mainwindow/ShellFolderTree.h"
#include "mainwindow/TfrmVorlix.h"
#include "search/Tmfs.h"

namespace fs = std::filesystem;
using namespace vorlix;
using vorlix::test::Parts;

namespace {

// Each test gets a fresh test home, and the settings file and the folders it uses are made there.
// The window is built from a program path inside that home.
class DatePanelTest : public ::testing::Test {
protected:
    // Builds the window and waits until it is on screen, because the tests click, type and measure
    // real widgets. EXPECT rather than ASSERT lets the test go on if the wait times out. The
    // returned pointer closes the window at the end of the test.
    std::unique_ptr<TfrmVorlix> Open()
    {
        auto w = std::make_unique<TfrmVorlix>(program, std::string());
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    // The stream is a temporary, so the file is closed and flushed when the statement ends. The
    // test calls this before Open, so the window finds the file when it is built.
    void WriteIni(const std::string& text) const
    {
        fs::create_directories(home.config() + "/vorlix");
        std::ofstream(home.config() + "/vorlix/vorlix.ini") << text;
    }

    test::XdgHome home;
    // Members are set up in the order they are declared, so home exists before this line calls
    // home.dir().
    std::string program = home.dir() / "bin/vorlix";
};

} // namespace

TEST_F(DatePanelTest, BoundsAreWholeLocalDaysAlsoWhereTheClockChanges)
{
    // The expected seconds below are local day bounds in the zone named here.
    const test::TimeZone berlin("Europe/Berlin");
    auto w = Open();
    // A rolled-up panel yields an empty DateWindow (see the next test), so the panel is opened
    // first.
    Parts(*w).suiPanelDate->setRolled(false);
    // To is the last second of the day, not the next midnight. For 2024-01-15 the span is
    // 1705359599 - 1705273200 = 86399, one second short of 24 h. On 2024-03-31 it is 82799 (23 h -
    // 1 s), and on 2024-10-27 it is 89999 (25 h - 1 s).
    const struct {
        QDate from, to;
        int64_t fromSeconds, toSeconds;
    } days[] = {
        {{2024, 1, 15}, {2024, 1, 15}, 1705273200, 1705359599},   // 24 hours
        {{2024, 3, 31}, {2024, 3, 31}, 1711839600, 1711922399},   // 23 hours: summer time begins
        {{2024, 10, 27}, {2024, 10, 27}, 1729980000, 1730069999}, // 25 hours: summer time ends
        {{2024, 3, 31}, {2024, 10, 27}, 1711839600, 1730069999},
    };
    // Both ticks are set once, since every row of this table uses both bounds.
    Parts(*w).cbDateFrom->setChecked(true);
    Parts(*w).cbDateTo->setChecked(true);
    for (const auto& d : days) {
        SCOPED_TRACE(d.from.toString(Qt::ISODate).toStdString());
        Parts(*w).deDateFrom->setDate(d.from);
        Parts(*w).deDateTo->setDate(d.to);
        // FillCriteria reads the widgets afresh on each call, so each row sees the dates just set.
        const DateWindow date = w->FillCriteria().Date;
        EXPECT_EQ(date.From, d.fromSeconds);
        EXPECT_EQ(date.To, d.toSeconds);
    }

    // Each bound on its own; "von" after "bis" is put in order, as the sizes are.
    const struct {
        bool fromOn, toOn;
        QDate from, to;
        // nullopt means the bound is left out of the DateWindow. In the third row the days come in
        // reverse and are swapped: From is the start of the 15th and To the end of the 16th. That
        // gives 1705445999 - 1705273200 = 172799 s, two days less one second.
        std::optional<int64_t> fromSeconds, toSeconds;
    } bounds[] = {
        {true, false, {2024, 1, 15}, {2024, 1, 1}, 1705273200, std::nullopt},
        {false, true, {2024, 1, 15}, {2024, 1, 15}, std::nullopt, 1705359599},
        {true, true, {2024, 1, 16}, {2024, 1, 15}, 1705273200, 1705445999},
    };
    for (const auto& b : bounds) {
        Parts(*w).cbDateFrom->setChecked(b.fromOn);
        Parts(*w).cbDateTo->setChecked(b.toOn);
        Parts(*w).deDateFrom->setDate(b.from);
        Parts(*w).deDateTo->setDate(b.to);
        const DateWindow date = w->FillCriteria().Date;
        // The ticks are streamed into the message to tell the rows apart on failure.
        EXPECT_EQ(date.From, b.fromSeconds) << b.fromOn << b.toOn;
        EXPECT_EQ(date.To, b.toSeconds) << b.fromOn << b.toOn;
    }

    // The time the window looks at, in the order of the list.
    const DateKind kinds[] = {DateKind::Modified, DateKind::StatusChanged, DateKind::Accessed, DateKind::Created};
    // The list index and the DateKind must line up: index i gives kinds[i], with captions[i]
    // shown.
    const QStringList captions = {"Geändert", "Status geändert", "Letzter Zugriff", "Erstellt"};
    for (int i = 0; i < 4; ++i) {
        Parts(*w).cbDateKind->setCurrentIndex(i);
        EXPECT_EQ(Parts(*w).cbDateKind->currentText(), captions[i]);
        EXPECT_EQ(w->FillCriteria().Date.Which, kinds[i]) << i;
    }
}

// The panel starts rolled up, so ticks and kind chosen there give no criterion.
TEST_F(DatePanelTest, RolledUpOrWithoutATickTheDateCountsForNothing)
{
    auto w = Open();
    EXPECT_TRUE(Parts(*w).suiPanelDate->isRolled());
    EXPECT_EQ(Parts(*w).suiPanelDate->caption(), QStringLiteral("Datum egal"));
    // The kind is chosen while rolled up. After unrolling, Which reads Created, so the choice was
    // kept.
    Parts(*w).cbDateKind->setCurrentIndex(3);
    Parts(*w).cbDateFrom->setChecked(true);
    Parts(*w).cbDateTo->setChecked(true);
    EXPECT_EQ(w->FillCriteria().Date, DateWindow{});

    // Clicking the roll button changes the caption, and the ticks set before now count.
    QTest::mouseClick(Parts(*w).suiPanelDate->rollButton(), Qt::LeftButton);
    EXPECT_EQ(Parts(*w).suiPanelDate->caption(), QStringLiteral("Datum"));
    EXPECT_TRUE(w->FillCriteria().Date.Active());
    EXPECT_EQ(w->FillCriteria().Date.Which, DateKind::Created);
    // Open, with neither bound ticked: off, and the pickers cannot be changed.
    Parts(*w).cbDateFrom->setChecked(false);
    Parts(*w).cbDateTo->setChecked(false);
    EXPECT_EQ(w->FillCriteria().Date, DateWindow{});
    // The pickers follow their ticks and are disabled while unticked.
    EXPECT_FALSE(Parts(*w).deDateFrom->isEnabled());
    EXPECT_FALSE(Parts(*w).deDateTo->isEnabled());
}

TEST_F(DatePanelTest, QuickChoicesSetTheDaysFromToday)
{
    auto w = Open();
    QTest::mouseClick(Parts(*w).suiPanelDate->rollButton(), Qt::LeftButton);
    // Today is read once, and every expected day is derived from it.
    const QDate today = QDate::currentDate();
    const struct {
        const char* caption;
        // An absent bound must be unticked; a present one must be ticked with exactly that day.
        std::optional<QDate> from, to;
    } choices[] = {
        {"heute", today, today},
        {"gestern", today.addDays(-1), today.addDays(-1)},
        {"letzte 7 Tage", today.addDays(-6), std::nullopt},
        {"letzte 30 Tage", today.addDays(-29), std::nullopt},
        {"dieses Jahr", QDate(today.year(), 1, 1), std::nullopt},
        {"älter als 1 Jahr", std::nullopt, today.addYears(-1)},
    };
    // Seven entries: the six choices plus index 0, which stands for no quick choice. So the k-th
    // Down press lands on choices[k-1].
    QComboBox* quick = Parts(*w).cbDateQuick;
    ASSERT_EQ(quick->count(), 7);
    quick->setFocus();
    // Chosen with the arrow key on the closed list, one after the other.
    for (const auto& c : choices) {
        SCOPED_TRACE(c.caption);
        QTest::keyClick(quick, Qt::Key_Down);
        // Day counts include today, so the last 7 days start at today - 6 and the last 30 at today
        // - 29. Older than one year sets only the upper bound.
        EXPECT_EQ(quick->currentText(), QString::fromUtf8(c.caption));
        EXPECT_EQ(Parts(*w).cbDateFrom->isChecked(), c.from.has_value());
        EXPECT_EQ(Parts(*w).cbDateTo->isChecked(), c.to.has_value());
        if (c.from) {
            EXPECT_EQ(Parts(*w).deDateFrom->date(), *c.from);
        }
        if (c.to) {
            EXPECT_EQ(Parts(*w).deDateTo->date(), *c.to);
        }
    }
    // A day changed by hand is no quick choice any more.
    Parts(*w).deDateTo->setDate(today.addYears(-2));
    // A manual date change sends the list back to index 0.
    EXPECT_EQ(quick->currentIndex(), 0);
}

TEST_F(DatePanelTest, UnreadableSettingsGiveTheDefaults)
{
    // Every key has a value the window does not take, except Eingeklappt=0 and VonAktiv=1. Zeit=4
    // is past the four kinds, BisAktiv=x is no flag, Von is not in the stored format, and
    // 2024-02-30 is no day.
    WriteIni("[Datum]\nEingeklappt=0\nZeit=4\nVonAktiv=1\nVon=31.12.2024\nBisAktiv=x\nBis=2024-02-30\n");
    auto w = Open();
    EXPECT_FALSE(Parts(*w).suiPanelDate->isRolled());
    // Each rejected key falls back on its own default (index 0, unticked, today), while the keys
    // that read well still apply.
    EXPECT_EQ(Parts(*w).cbDateKind->currentIndex(), 0);
    EXPECT_TRUE(Parts(*w).cbDateFrom->isChecked());
    EXPECT_FALSE(Parts(*w).cbDateTo->isChecked());
    EXPECT_EQ(Parts(*w).deDateFrom->date(), QDate::currentDate());
    EXPECT_EQ(Parts(*w).deDateTo->date(), QDate::currentDate());
}

TEST_F(DatePanelTest, OpeningAPanelWidensANarrowWindowAsFarAsTheScreenLets)
{
    auto w = Open();
    // Narrow on purpose, so that opening a panel needs more width. The short wait lets the resize
    // take effect.
    w->resize(640, 560);
    QTest::qWait(50);
    // Checks every pair of visible direct children of pnl2 for overlap. Any overlapping pair means
    // the layout failed.
    const auto clear = [&] {
        QList<QWidget*> shown;
        for (QWidget* c : Parts(*w).pnl2->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (c->isVisible())
                shown << c;
        for (int i = 0; i < shown.size(); ++i)
            for (int j = i + 1; j < shown.size(); ++j)
                if (shown[i]->geometry().intersects(shown[j]->geometry()))
                    return false;
        return true;
    };
    QTest::mouseClick(Parts(*w).suiPanelDate->rollButton(), Qt::LeftButton);
    // Process events so the layout and the window resize happen before measuring.
    QApplication::processEvents();
    EXPECT_GT(w->width(), 640);
    EXPECT_TRUE(clear());
    const int oneOpen = w->width();
    // Rolling it up again leaves the window as it is.
    QTest::mouseClick(Parts(*w).suiPanelDate->rollButton(), Qt::LeftButton);
    QApplication::processEvents();
    // The window grows when panels open but does not shrink back when they close.
    EXPECT_EQ(w->width(), oneOpen);

    // All three open want more: the window grows up to the screen's edge, and
    // where that is not enough the open panels stand below the edits, which
    // keep room to type in.
    const QRect screen = w->screen()->availableGeometry();
    // All three panels open together need more width than one; the screen's available area caps
    // the growth.
    for (RollUpPanel* panel : {Parts(*w).suiPanel3, Parts(*w).suiPanel4, Parts(*w).suiPanelDate})
        QTest::mouseClick(panel->rollButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_GE(w->width(), oneOpen);
    EXPECT_TRUE(screen.contains(w->frameGeometry())) << w->x() << " " << w->width();
    EXPECT_TRUE(clear());
    // When the screen limits the width, the edits still keep at least 200 px.
    for (const QLineEdit* edit : {Parts(*w).suiEdit1, Parts(*w).suiEdit2, Parts(*w).suiEdit3})
        EXPECT_GE(edit->width(), 200) << edit->objectName().toStdString();
    // Narrowed by hand, the same.
    w->resize(720, 560);
    // A narrower size set by hand must keep the same layout rules.
    QApplication::processEvents();
    EXPECT_TRUE(clear());
    for (const QLineEdit* edit : {Parts(*w).suiEdit1, Parts(*w).suiEdit2, Parts(*w).suiEdit3})
        EXPECT_GE(edit->width(), 200) << edit->objectName().toStdString();
}

TEST_F(DatePanelTest, ADayTypedTheGermanWayIsThatDayAndOneThatIsNoDayIsSaid)
{
    auto w = Open();
    // Key clicks go to the focused widget, and a widget gets focus only in an active window.
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    // A small folder to search, with a file of today.
    fs::create_directories(home.dir() / "ordner");
    std::ofstream(home.dir() / "ordner/heute.txt") << "x";
    // The search below needs a folder; a file dated today gives it something to find.
    ASSERT_TRUE(Parts(*w).JamShellTree1->SetSelectedFolder(home.dir() / "ordner"));
    QTest::mouseClick(Parts(*w).suiPanelDate->rollButton(), Qt::LeftButton);
    Parts(*w).cbDateFrom->setChecked(true);
    QDateEdit* from = Parts(*w).deDateFrom;
    // Into the field by Tab or by the mouse, typed, and left by Tab.
    const auto type = [&](const QString& text, bool byMouse) {
        // QDateEdit types into an inner QLineEdit, so the mouse path clicks into that line edit.
        if (byMouse) {
            QWidget* text = from->findChild<QLineEdit*>();
            QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(text->width() / 4, text->height() / 2));
        } else
            from->setFocus(Qt::TabFocusReason);
        // Keys go to whichever widget holds focus, the inner edit included. Tab then leaves the
        // field, and leaving the field commits the typed text.
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    };

    const struct {
        const char* typed;
        QDate day;
    } days[] = {
        {"29.03.2026", {2026, 3, 29}}, {"29032026", {2026, 3, 29}}, {"1.3.2026", {2026, 3, 1}},
        {"7.11.2031", {2031, 11, 7}},  {"31.12.1999", {1999, 12, 31}}, {"29.2.2024", {2024, 2, 29}},
    };
    // Both ways into the field must parse alike: dots, no dots, single digits, a far year and a
    // leap day.
    for (const bool byMouse : {false, true})
        for (const auto& d : days) {
            SCOPED_TRACE(std::string(d.typed) + (byMouse ? " (mouse)" : " (Tab)"));
            // Resetting to an unrelated day first makes sure an unchanged field cannot pass by
            // accident.
            from->setDate(QDate(2020, 6, 15));
            type(QString::fromUtf8(d.typed), byMouse);
            EXPECT_EQ(from->date(), d.day);
            // The text is normalised: "1.3.2026" shows as "01.03.2026".
            EXPECT_EQ(from->text(), d.day.toString(QStringLiteral("dd.MM.yyyy")));
            // The From bound is the local start of the typed day.
            EXPECT_EQ(w->FillCriteria().Date.From, d.day.startOfDay().toSecsSinceEpoch());
        }

    // No day: the text stays as typed, the field keeps no other day for it, and
    // the search does not run but says why.
    for (const char* typed : {"31.02.2026", "29.03.26", "2903", "1.13.2026"}) {
        // The rejected inputs are a day past the month's end, a two-digit year, too few digits and
        // month 13.
        SCOPED_TRACE(typed);
        from->setDate(QDate(2020, 6, 15));
        type(QString::fromUtf8(typed), false);
        EXPECT_EQ(from->text(), QString::fromUtf8(typed));
        EXPECT_TRUE(Parts(*w).sb1->currentMessage().contains(QStringLiteral("kein Datum"))) << Parts(*w).sb1->currentMessage().toStdString();
        // Cleared so the next check sees only the message raised by the search click.
        Parts(*w).sb1->clearMessage();
        // A search replaces the Store, so an unchanged pointer means no search ran.
        const Tmfs* before = w->Store();
        Parts(*w).ToolButton2->click();
        EXPECT_EQ(w->Store(), before) << "no search ran";
        EXPECT_TRUE(Parts(*w).sb1->currentMessage().contains(QString::fromUtf8(typed)));
        // Focus goes back to the field (or its inner edit) so the entry can be corrected.
        EXPECT_TRUE(from->hasFocus() || from->isAncestorOf(QApplication::focusWidget()));
    }
    // Unticked, the field does not count, nor hold the search back.
    Parts(*w).cbDateFrom->setChecked(false);
    // Now the field with its text left bad is unticked; the search runs, so the Store changes.
    const Tmfs* before = w->Store();
    Parts(*w).ToolButton2->click();
    EXPECT_NE(w->Store(), before);
}

