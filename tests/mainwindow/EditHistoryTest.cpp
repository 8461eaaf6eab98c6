/*
 * Checks EditHistory, first on its own and then in the window. On its own, it keeps the newest
 * entry first, holds each text once (comparing with case), drops empty texts and caps the list at
 * kMaxEntries. The same rules apply to lists set from outside. In the window, each search records
 * the edit's text, Alt+Down opens the list, and Up and Down step through the entries like a shell.
 * The histories are kept in the [Verlauf] section of the settings file, with escapes for
 * characters a line cannot hold, and the "Verlauf löschen" action empties them. The fixture builds
 * on the window helpers it inherits and adds reading of single sections.
 */
#include <QAbstractItemView>
#include <QAction>
#include <QLineEdit>

#include "SearchWindow.h"
#include "mainwindow/EditHistory.h"

namespace vorlix::test {

namespace {

class EditHistories : public SearchWindow {
protected:
    // Dereferences the find result, so the edit passed must carry a history.
    static EditHistory& HistoryOf(QLineEdit* edit) { return *edit->findChild<EditHistory*>(); }
    static CriteriaPanel& Panel(TfrmVorlix& w) { return *w.findChild<CriteriaPanel*>(); }
    std::string IniPath() const { return home.config() + "/vorlix/vorlix.ini"; }
    // The lines of one section of the settings file.
    std::vector<std::string> Section(const std::string& name) const
    {
        // Section returns the lines after "[name]" up to the next line that starts with '['. For
        // "[A]\nx=1\n[B]\n", Section("A") gives {"x=1"}. A missing section gives {"<missing>"}, so
        // it never equals an empty list by chance.
        const std::string ini = ReadWholeFile(IniPath());
        std::vector<std::string> lines;
        const size_t at = ini.find("[" + name + "]\n");
        if (at == std::string::npos)
            return {"<missing>"};
        // Starts just after the header's own newline.
        for (size_t begin = ini.find('\n', at) + 1; begin < ini.size() && ini[begin] != '[';) {
            const size_t end = ini.find('\n', begin);
            lines.push_back(ini.substr(begin, end - begin));
            begin = end + 1;
        }
        return lines;
    }
};

} // namespace

TEST(EditHistory, MostRecentFirstDistinctAndTwentyAtMost)
{
    QLineEdit edit;
    auto* history = new EditHistory(edit);
    const struct {
        const char* name;
        QStringList recorded;
        QStringList entries;
    } cases[] = {
        {"most recent first", {"a", "b", "c"}, {"c", "b", "a"}},
        {"a repeated entry moves to the top", {"a", "b", "c", "a"}, {"a", "c", "b"}},
        {"empty texts are not kept", {"a", "", "b", ""}, {"b", "a"}},
        {"entries differ by case", {"bild*", "BILD*"}, {"BILD*", "bild*"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One history serves every case, so it is cleared before each.
        history->Clear();
        for (const QString& text : c.recorded)
            history->Record(text);
        EXPECT_EQ(history->Entries(), c.entries);
    }
    history->Clear();
    // Twenty-five records with a cap of 20 keep "25" down to "6" and drop "1" to "5".
    for (int i = 1; i <= 25; ++i)
        history->Record(QString::number(i));
    ASSERT_EQ(history->Entries().size(), EditHistory::kMaxEntries);
    EXPECT_EQ(history->Entries().front(), QStringLiteral("25"));
    EXPECT_EQ(history->Entries().back(), QStringLiteral("6"));
    // Entries from elsewhere (the settings file) obey the same rules.
    QStringList many{"x", "y", "x", "", "z"};
    for (int i = 0; i < 30; ++i)
        many << QStringLiteral("e%1").arg(i);
    // Unlike Record, a repeat here keeps its first place: x, y, x, "", z, e0… becomes x, y, z,
    // e0…, and the rest is cut at the cap.
    history->SetEntries(many);
    EXPECT_EQ(history->Entries().mid(0, 4), (QStringList{"x", "y", "z", "e0"}));
    EXPECT_EQ(history->Entries().size(), EditHistory::kMaxEntries);
}

TEST_F(EditHistories, SearchesRecordAndAltDownOffersTheList)
{
    // Gives the searches something to find.
    tree.write("a.txt");
    auto w = Open();
    QLineEdit* names = Parts(*w).suiEdit1;
    // The second "*.txt" moves to the top, then "a*" goes above it. The result is a*, *.txt,
    // *.log.
    for (const char* typed : {"*.txt", "*.log", "*.txt", "a*"}) {
        names->setText(QString::fromUtf8(typed));
        Search(*w);
    }
    EditHistory& history = HistoryOf(names);
    EXPECT_EQ(history.Entries(), (QStringList{"a*", "*.txt", "*.log"}));
    // An edit that shows its prompt records nothing.
    EXPECT_EQ(Parts(*w).suiEdit3->text(), CriteriaPanel::PromptOf(Parts(*w).suiEdit3));
    EXPECT_TRUE(HistoryOf(Parts(*w).suiEdit3).Entries().isEmpty());

    names->setFocus();
    // Alt+Down opens the history's pop-up list over the edit.
    QTest::keyClick(names, Qt::Key_Down, Qt::AltModifier);
    QAbstractItemView* list = history.List();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }));
    EXPECT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), QStringLiteral("*.txt"));
    // Enter takes the entry chosen and starts no search.
    const Tmfs* store = w->Store();
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    // Return takes the chosen entry into the edit. The Store pointer stays the same, so no search
    // started.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(names->text(), QStringLiteral("*.txt"));
    EXPECT_EQ(w->Store(), store);
}

TEST_F(EditHistories, UpAndDownStepThroughTheEntriesLikeAShell)
{
    auto w = Open();
    QLineEdit* text = Parts(*w).suiEdit2;
    // The third list is the one suiEdit2 steps through.
    Panel(*w).SetHistory({{}, {}, {"neuer", "mittlerer", "ältester"}});
    text->setFocus();
    text->clear();
    QTest::keyClicks(text, QStringLiteral("getippt"));
    const struct {
        Qt::Key key;
        const char* shown;
    } steps[] = {
        {Qt::Key_Up, "neuer"},   {Qt::Key_Up, "mittlerer"}, {Qt::Key_Up, "ältester"},
        {Qt::Key_Up, "ältester"}, {Qt::Key_Down, "mittlerer"}, {Qt::Key_Down, "neuer"},
        {Qt::Key_Down, "getippt"}, {Qt::Key_Down, "getippt"},
    };
    // Up stops at the oldest entry. Down past the newest brings back the text that was typed.
    for (size_t i = 0; i < std::size(steps); ++i) {
        QTest::keyClick(text, steps[i].key);
        EXPECT_EQ(text->text(), QString::fromUtf8(steps[i].shown)) << i;
    }
    // Typing starts again from the newest entry.
    QTest::keyClick(text, Qt::Key_Up);
    QTest::keyClick(text, Qt::Key_Up);
    // Editing an entry makes it the new typed text. Up starts again at "neuer", and Down returns
    // "mittlerer!".
    QTest::keyClicks(text, QStringLiteral("!"));
    QTest::keyClick(text, Qt::Key_Up);
    EXPECT_EQ(text->text(), QStringLiteral("neuer"));
    QTest::keyClick(text, Qt::Key_Down);
    EXPECT_EQ(text->text(), QStringLiteral("mittlerer!"));
}

TEST_F(EditHistories, KeptInASectionOfItsOwnAndEmptiedByVerlaufLoeschen)
{
    // Texts with what a line of the file cannot hold as it stands.
    const vorlix::CriteriaHistory stored{
        {"*.cpp;*.h", "Grüße", "a\\b", " Leer am Rand "},
        {"*.o"},
        {"zwei\nZeilen", "Tab\tda", "[Verlauf]", "x=y", "; kein Kommentar"},
    };
    auto w = Open();
    // A backslash is doubled, and a newline and a tab become \x0A and \x09. Spaces at the edges,
    // '[', '=' and ';' are written as they stand.
    Panel(*w).SetHistory(stored);
    // Closing the window writes the settings file.
    w->close();
    EXPECT_EQ(Section("Verlauf"),
              (std::vector<std::string>{"Namen1=*.cpp;*.h", "Namen2=Grüße", "Namen3=a\\\\b", "Namen4= Leer am Rand ",
                                        "Ausschluss1=*.o", "Text1=zwei\\x0AZeilen", "Text2=Tab\\x09da",
                                        "Text3=[Verlauf]", "Text4=x=y", "Text5=; kein Kommentar"}));
    // The window's own keys stay as they were.
    EXPECT_EQ(Section("Form1").size(), 18u);

    auto again = Open();
    // Reading the file back must give every text exactly as stored.
    EXPECT_EQ(Panel(*again).History(), stored);
    QAction* clear = again->findChild<QAction*>(QStringLiteral("iClearHistory"));
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->text(), QStringLiteral("Verlauf löschen"));
    clear->trigger();
    EXPECT_EQ(Panel(*again).History(), vorlix::CriteriaHistory{});
    EXPECT_TRUE(HistoryOf(Parts(*again).suiEdit1).Entries().isEmpty());
    again->close();
    // The section stays in the file but has no lines, as opposed to the {"<missing>"} of an absent
    // one.
    EXPECT_EQ(Section("Verlauf"), std::vector<std::string>{}) << "nothing of the old entries is left in the file";
}

} // namespace vorlix::test
