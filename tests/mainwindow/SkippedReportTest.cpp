// What a search in the window could not search: the status bar's count, the list
// it opens and saves; and a hit deeper than any path the system takes.
#include <unistd.h>

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include "DeepTree.h"
#include "SearchWindow.h"
#include "hexdump/THexDump.h"
#include "mainwindow/RollUpPanel.h"
#include "mainwindow/SkippedList.h"
#include "dialogs/SaveListDialog.h"

#include <QFileDialog>

namespace vorlix::test {

namespace {

class SkippedInWindow : public SearchWindow {
protected:
    void TearDown() override
    {
        SaveListDialogHook = nullptr;
        SearchWindow::TearDown();
    }
    static QToolButton* StatusItem(const TfrmVorlix& w) { return w.findChild<QToolButton*>(QStringLiteral("sbSkipped")); }

    // Clicks the status item and runs inside on the list window, then closes it.
    static void OpenList(const TfrmVorlix& w, const std::function<void(SkippedList&)>& inside)
    {
        bool ran = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* list = qobject_cast<SkippedList*>(QApplication::activeModalWidget());
            if (!list)
                return;
            poll.stop();
            ran = true;
            inside(*list);
            list->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
        });
        poll.start();
        StatusItem(w)->click();
        EXPECT_TRUE(ran) << "the list did not open";
    }
};

} // namespace

TEST_F(SkippedInWindow, StatusBarCountsWhatWasNotSearchedAndTheListSavesIt)
{
    tree.write("a/treffer.txt", "x");
    ASSERT_EQ(::symlink("..", (tree / "a/zurueck").c_str()), 0);
    auto w = Open();
    ASSERT_NE(StatusItem(*w), nullptr);
    EXPECT_FALSE(StatusItem(*w)->isVisible());

    Search(*w);
    EXPECT_EQ(Hits(*w), std::vector<std::string>{"a/treffer.txt"});
    EXPECT_TRUE(StatusItem(*w)->isVisible());
    EXPECT_EQ(StatusItem(*w)->text(), QStringLiteral("1 nicht durchsucht"));
    EXPECT_TRUE(Parts(*w).suiPanel1->caption().startsWith(QStringLiteral("3 Ordner und 1 Dateien durchsucht, 1 nicht durchsucht.  Suchzeit: ")))
        << Parts(*w).suiPanel1->caption().toStdString();

    const std::string saved = home.dir() / "nicht-durchsucht.txt";
    SaveListDialogHook = [&](QFileDialog& d) {
        d.selectFile(QString::fromStdString(saved));
        static_cast<QDialog&>(d).accept();
    };
    OpenList(*w, [&](SkippedList& list) {
        const QAbstractItemModel* model = list.Table()->model();
        ASSERT_EQ(model->rowCount(), 1);
        EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Pfad"));
        EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Grund"));
        EXPECT_EQ(model->index(0, 0).data().toString(), QString::fromStdString(tree / "a/zurueck"));
        EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("Verknüpfung zurück in einen übergeordneten Ordner"));
        list.findChild<QPushButton*>(QStringLiteral("btnSave"))->click();
    });
    EXPECT_EQ(ReadWholeFile(saved), tree / "a/zurueck" + "\tVerknüpfung zurück in einen übergeordneten Ordner\n");

    // The next search, with nothing missed, hides the count again.
    ::unlink((tree / "a/zurueck").c_str());
    Search(*w);
    EXPECT_FALSE(StatusItem(*w)->isVisible());
    EXPECT_TRUE(messages.empty());
}

TEST_F(SkippedInWindow, NoHitButSomethingMissedSaysBoth)
{
    tree.mkdir("leer");
    ASSERT_EQ(::symlink(".", (tree / "leer/hier").c_str()), 0);
    auto w = Open();
    Search(*w);
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("Keine Treffer")});
    EXPECT_TRUE(StatusItem(*w)->isVisible());
    EXPECT_EQ(StatusItem(*w)->text(), QStringLiteral("1 nicht durchsucht"));
}

TEST_F(SkippedInWindow, FindsAFileFiftyThousandBytesBelowTheStart)
{
    TreeRemover remover(tree / "t");
    tree.mkdir("t");
    const std::string deepest = MakeDeepChain(tree / "t", "abcdefghi", 5000, "ziel.txt", "x");
    ASSERT_GE(deepest.size() - tree.path().size(), 50000u);
    auto w = Open();
    Parts(*w).suiEdit1->setText(QStringLiteral("ziel.txt"));
    Search(*w, "t");
    ASSERT_EQ(w->Store()->Count(), 1);
    EXPECT_EQ(w->Store()->GetFullPath(0), deepest + "/ziel.txt");
    EXPECT_FALSE(StatusItem(*w)->isVisible());
    // The hex dump opens it too, path and all.
    Parts(*w).lv1->selectRow(0);
    Parts(*w).iHexDump->trigger();
    EXPECT_EQ(Parts(*w).HexDumpView->DataLength(), 1);
}

} // namespace vorlix::test
