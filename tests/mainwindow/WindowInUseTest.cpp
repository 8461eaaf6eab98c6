// The window as people use it: by keyboard, in German, with a screen reader.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <QAccessible>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTranslator>

#include "SearchWindow.h"
#include "hexdump/THexDump.h"
#include "mainwindow/QtTranslation.h"
#include "mainwindow/RollUpPanel.h"
#include "platform/MountPoints.h"
#include "search/myFFRecr.h"

using namespace vorlix;
using vorlix::test::Parts;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace {

class WindowInUse : public test::SearchWindow {
protected:
    std::unique_ptr<TfrmVorlix> OpenActive()
    {
        auto w = Open();
        QApplication::setActiveWindow(w.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w;
    }

    // The named control that has the focus (a spin box's inner edit counts as the spin box).
    static QString FocusedName(const TfrmVorlix& w)
    {
        for (QWidget* f = QApplication::focusWidget(); f && f != &w; f = f->parentWidget()) {
            if (!f->objectName().isEmpty() && !f->objectName().startsWith(QLatin1String("qt_")))
                return f->objectName() == QLatin1String("header") ? f->parentWidget()->objectName() + "-Knopf" : f->objectName();
        }
        return QStringLiteral("<keiner>");
    }

    // Tab (or Shift+Tab) from control to control until the start comes round again.
    static QStringList Walk(const TfrmVorlix& w, Qt::KeyboardModifiers mods)
    {
        QStringList seen{FocusedName(w)};
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, mods);
            const QString name = FocusedName(w);
            if (name == seen.front())
                break;
            seen << name;
        }
        return seen;
    }

    static void ClickRow(TfrmVorlix& w, int row)
    {
        QTest::mouseClick(Parts(w).lv1->viewport(), Qt::LeftButton, {},
                          QPoint(20, Parts(w).lv1->rowViewportPosition(row) + Parts(w).lv1->rowHeight(row) / 2));
    }
};

// The text of a menu item without its accelerator mark and short cut.
QString Plain(QString text)
{
    text.remove(QLatin1Char('&'));
    return text.section(QLatin1Char('\t'), 0, 0);
}

} // namespace

TEST_F(WindowInUse, TabGoesFromTheCriteriaOverTheButtonsToTheListAndTheDump)
{
    tree.write("a.txt", "inhalt");
    auto w = OpenActive();
    Search(*w);
    // The progress window had the keyboard; the search leaves it to the list.
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    ASSERT_EQ(FocusedName(*w), QStringLiteral("lv1"));
    QTest::mouseClick(Parts(*w).suiPanel2->rollButton(), Qt::LeftButton);
    ClickRow(*w, 0);
    ASSERT_TRUE(Parts(*w).HexDumpView->isEnabled());

    // Tab leaves the list (the table view's own Tab goes from cell to cell).
    Parts(*w).lv1->setFocus();
    QTest::keyClick(Parts(*w).lv1, Qt::Key_Tab);
    EXPECT_NE(FocusedName(*w), QStringLiteral("lv1"));

    Parts(*w).suiEdit1->setFocus();
    const QStringList forward = Walk(*w, Qt::NoModifier);
    const QStringList expected = {"suiEdit1", "cbCase", "suiEdit3", "suiEdit2", "cbCasePattern", "cbDocuments",
                                  "cbHidden",                                  "suiPanel3-Knopf", "suiPanel4-Knopf", "suiPanelDate-Knopf", "ToolButton2", "ToolButton1", "ToolButton3",
                                  "tb5", "ToolButton4", "ToolButton6", "lv1", "suiPanel2-Knopf", "HexDumpView",
                                  "suiPanel5-Knopf", "JamShellTree1"};
    EXPECT_EQ(forward, expected);
    // Shift+Tab goes the same way back.
    QStringList backward = Walk(*w, Qt::ShiftModifier);
    std::reverse(backward.begin() + 1, backward.end());
    EXPECT_EQ(backward, expected);

    // Ctrl+Tab and Ctrl+Shift+Tab are not trapped in the list either.
    Parts(*w).lv1->setFocus();
    QTest::keyClick(Parts(*w).lv1, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(FocusedName(*w), QStringLiteral("suiPanel2-Knopf"));
    Parts(*w).lv1->setFocus();
    QTest::keyClick(Parts(*w).lv1, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(FocusedName(*w), QStringLiteral("ToolButton6"));
}

TEST_F(WindowInUse, OpenPanelsJoinTheTabOrderWhereTheyStand)
{
    auto w = OpenActive();
    QTest::mouseClick(Parts(*w).suiPanel3->rollButton(), Qt::LeftButton);
    QTest::mouseClick(Parts(*w).suiPanel4->rollButton(), Qt::LeftButton);
    QTest::mouseClick(Parts(*w).suiPanel5->rollButton(), Qt::LeftButton);
    QTest::mouseClick(Parts(*w).suiPanelDate->rollButton(), Qt::LeftButton);
    Parts(*w).cbDateFrom->setChecked(true);
    Parts(*w).suiPanel3->rollButton()->setFocus();
    QStringList walk = Walk(*w, Qt::NoModifier);
    // A day field is one stop: its date is typed whole, dots and all.
    EXPECT_EQ(walk.count(QStringLiteral("deDateFrom")), 1);
    walk.removeDuplicates();
    const auto at = [&](const char* name) { return walk.indexOf(QString::fromLatin1(name)); };
    EXPECT_EQ(at("edMinSize"), at("suiPanel3-Knopf") + 1);
    EXPECT_EQ(at("edMaxSize"), at("edMinSize") + 1);
    EXPECT_EQ(at("suiCheckGroup1"), at("suiPanel4-Knopf") + 1);
    EXPECT_EQ(at("suiPanelDate-Knopf"), at("suiCheckGroup1") + 1);
    // A day is visited while its tick is set.
    const QStringList dates = walk.mid(at("suiPanelDate-Knopf"), 6);
    EXPECT_EQ(dates, (QStringList{"suiPanelDate-Knopf", "cbDateKind", "cbDateFrom", "deDateFrom", "cbDateTo", "cbDateQuick"}));
    EXPECT_EQ(at("ToolButton2"), at("cbDateQuick") + 1);
    EXPECT_EQ(at("suiCheckGroup2"), at("suiPanel5-Knopf") + 1);
    // The tree is disabled in drive mode and left out.
    EXPECT_EQ(at("JamShellTree1"), -1);
}

TEST_F(WindowInUse, QtsOwnTextsAreGermanWhateverTheLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QLineEdit edit;
    const auto menuTexts = [&] {
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                texts << Plain(a->text());
        return texts;
    };
    ASSERT_TRUE(menuTexts().contains(QStringLiteral("Undo"))) << "Qt's texts were German before";

    ASSERT_TRUE(InstallQtTranslation(*qApp));
    EXPECT_EQ(menuTexts(), (QStringList{"Rückgängig", "Wiederherstellen", "Ausschneiden", "Kopieren", "Einfügen",
                                        "Löschen", "Alles auswählen"}));
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(Plain(box.button(QDialogButtonBox::Cancel)->text()), QStringLiteral("Abbrechen"));
    EXPECT_EQ(Plain(box.button(QDialogButtonBox::Save)->text()), QStringLiteral("Speichern"));

    // The folder tree's columns, as a screen reader names them.
    auto w = Open();
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(Parts(*w).JamShellTree1);
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->tableInterface(), nullptr);
    QStringList columns;
    for (int c = 0; c < Parts(*w).JamShellTree1->fileModel()->columnCount(); ++c)
        columns << Parts(*w).JamShellTree1->fileModel()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(columns, (QStringList{"Name", "Größe", "Typ", "Änderungsdatum"}));
    EXPECT_EQ(tree->tableInterface()->columnDescription(0), QStringLiteral("Name"));

    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    QLocale::setDefault(before);
}

TEST_F(WindowInUse, ItsOwnTextsAreGermanToo)
{
    auto w = Open();
    QStringList attributes;
    for (int i = 0; i < Parts(*w).suiCheckGroup1->count(); ++i)
        attributes << Parts(*w).suiCheckGroup1->item(i)->text();
    EXPECT_EQ(attributes, (QStringList{"Archiv", "Versteckt", "Schreibgeschützt", "System", "Temporär", "Komprimiert"}));

    // The about box as the menu shows it.
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        for (const QPushButton* b : box->findChildren<QPushButton*>())
            buttons << b->text();
        box->close();
    });
    Parts(*w).iInfo->trigger();
    EXPECT_TRUE(buttons.contains(QStringLiteral("OK"))) << buttons.join(QLatin1Char('|')).toStdString();
}

TEST_F(WindowInUse, FolderTreeListsOnlyFoldersUntilFilesAreAskedFor)
{
    tree.mkdir("ordner");
    tree.write("datei.txt", "x");
    ASSERT_EQ(::symlink("ordner", (tree / "verweis").c_str()), 0);
    ASSERT_EQ(::symlink("nirgends", (tree / "kaputt").c_str()), 0);
    ASSERT_EQ(::mkfifo((tree / "fifo").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = tree / "sock";
    ASSERT_LT(sockPath.size(), sizeof(addr.sun_path));
    std::memcpy(addr.sun_path, sockPath.c_str(), sockPath.size() + 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);

    auto w = std::make_unique<TfrmVorlix>(program, tree.path());
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    ShellFolderTree* folders = Parts(*w).JamShellTree1;
    const QFileSystemModel* model = folders->fileModel();
    const auto shown = [&] {
        const QModelIndex folder = model->index(QString::fromStdString(tree.path()));
        folders->expand(folder);
        QStringList names;
        for (int r = 0; r < model->rowCount(folder); ++r)
            names << model->index(r, 0, folder).data().toString();
        names.sort();
        return names;
    };
    const QStringList onlyFolders{"ordner", "verweis"};
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == onlyFolders; }, 5000)) << shown().join(',').toStdString();
    QTest::qWait(200); // a late listing would bring the others in
    EXPECT_EQ(shown(), onlyFolders);

    Parts(*w).iShowFiles->trigger();
    const QStringList everything{"datei.txt", "fifo", "kaputt", "ordner", "sock", "verweis"};
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == everything; }, 5000)) << shown().join(',').toStdString();
    ::close(sock);
}

TEST_F(WindowInUse, CriteriaPromptsShowWholeBesideTheirPanels)
{
    auto w = Open();
    // At the design size (the first size on screens of 1024 pixels and more).
    w->resize(814, 560);
    QApplication::processEvents();
    ASSERT_TRUE(Parts(*w).suiPanel3->isRolled());
    ASSERT_TRUE(Parts(*w).suiPanel4->isRolled());
    const int sizeWidth = Parts(*w).suiPanel3->width();
    const int attributeWidth = Parts(*w).suiPanel4->width();
    const auto promptWhole = [](QLineEdit* edit) {
        // The cursor at the end moves by the whole text only when nothing scrolled away.
        const auto cursor = [edit] { return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect(); };
        edit->setCursorPosition(0);
        const int start = cursor().left();
        edit->setCursorPosition(int(edit->text().size()));
        const int travel = cursor().left() - start;
        return travel >= edit->fontMetrics().horizontalAdvance(edit->text()) - 1 && cursor().right() <= edit->width();
    };
    const auto noOverlaps = [&](const char* when) {
        QList<QWidget*> shown;
        for (QWidget* c : Parts(*w).pnl2->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (c->isVisible())
                shown << c;
        for (int i = 0; i < shown.size(); ++i) {
            EXPECT_TRUE(Parts(*w).pnl2->rect().contains(shown[i]->geometry())) << when << " " << shown[i]->objectName().toStdString();
            for (int j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                    << when << " " << shown[i]->objectName().toStdString() << " / " << shown[j]->objectName().toStdString();
        }
    };
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "814 x 560");
        if (maximised)
            w->showMaximized();
        QApplication::processEvents();
        for (QLineEdit* edit : {Parts(*w).suiEdit1, Parts(*w).suiEdit3, Parts(*w).suiEdit2})
            EXPECT_TRUE(promptWhole(edit)) << edit->objectName().toStdString() << " " << edit->width();
        noOverlaps("rolled up");
    }
    w->showNormal();
    QTest::qWait(50);
    // Open panels keep their widths and stay clear of the criteria.
    for (RollUpPanel* panel : {Parts(*w).suiPanel3, Parts(*w).suiPanel4}) {
        QTest::mouseClick(panel->rollButton(), Qt::LeftButton);
        QApplication::processEvents();
        noOverlaps(panel->objectName().toLatin1().constData());
    }
    EXPECT_EQ(Parts(*w).suiPanel3->width(), sizeWidth);
    EXPECT_EQ(Parts(*w).suiPanel4->width(), attributeWidth);
    // The date panel open on its own, the other two rolled up above it.
    Parts(*w).suiPanel3->setRolled(true);
    Parts(*w).suiPanel4->setRolled(true);
    QTest::mouseClick(Parts(*w).suiPanelDate->rollButton(), Qt::LeftButton);
    QApplication::processEvents();
    noOverlaps("suiPanelDate");
    EXPECT_LT(Parts(*w).suiPanel3->geometry().bottom(), Parts(*w).suiPanelDate->geometry().top());
}

TEST_F(WindowInUse, StatusBarHintReachesScreenReaders)
{
    auto w = OpenActive();
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(Parts(*w).sb1);
    ASSERT_NE(bar, nullptr);
    QTest::mouseMove(Parts(*w).ToolButton2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Parts(*w).sb1->currentMessage() == QStringLiteral("Suche beginnen"); }, 2000));
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Statuszeile"));
    EXPECT_EQ(bar->text(QAccessible::Description), QStringLiteral("Suche beginnen"));
    QTest::mouseMove(Parts(*w).ToolButton1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->text(QAccessible::Description) == QStringLiteral("Ergebnisse löschen"); }, 2000));
}

TEST_F(WindowInUse, CheckListsReportAndToggleTheirTicksForScreenReaders)
{
    auto w = OpenActive();
    QTest::mouseClick(Parts(*w).suiPanel4->rollButton(), Qt::LeftButton);
    QTest::mouseClick(Parts(*w).suiPanel5->rollButton(), Qt::LeftButton);
    QApplication::processEvents();
    const auto clickBox = [](QListWidget* list, int row) {
        const QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.left() + r.height() / 2, r.center().y()));
    };
    const auto box = [](QListWidget* list, int row) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
        EXPECT_EQ(iface->childCount(), list->count());
        return iface->child(row);
    };

    QListWidget* attributes = Parts(*w).suiCheckGroup1;
    const struct {
        int row;
        const char* name;
        uint32_t bit;
    } items[] = {{0, "Archiv", faArchive}, {2, "Schreibgeschützt", faReadOnly}};
    QAccessibleInterface* archive = box(attributes, 0);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->role(), QAccessible::CheckBox);
    for (const auto& i : items) {
        QAccessibleInterface* item = box(attributes, i.row);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(QAccessible::Name), QString::fromUtf8(i.name));
        EXPECT_TRUE(item->state().checkable);
        EXPECT_FALSE(item->state().checked);
        ASSERT_NE(item->actionInterface(), nullptr);
        EXPECT_TRUE(item->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    }
    // The action ticks as the mouse does, and either shows in the other's state.
    box(attributes, 0)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    clickBox(attributes, 2);
    EXPECT_TRUE(box(attributes, 0)->state().checked);
    EXPECT_TRUE(box(attributes, 2)->state().checked);
    EXPECT_EQ(w->FillCriteria().Attributes & (faArchive | faReadOnly), faArchive | faReadOnly);
    box(attributes, 2)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(attributes->item(2)->checkState(), Qt::Unchecked);
    EXPECT_EQ(w->FillCriteria().Attributes & (faArchive | faReadOnly), faArchive);

    // The drive list: the ticked mount point is where the search starts.
    QListWidget* drives = Parts(*w).suiCheckGroup2;
    ASSERT_GE(drives->count(), 1);
    QAccessibleInterface* first = box(drives, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->role(), QAccessible::CheckBox);
    EXPECT_EQ(first->text(QAccessible::Name), QString::fromStdString(MountPoints().front()));
    first->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(first->state().checked);
    EXPECT_EQ(w->FillCriteria().Folders, std::vector<std::string>{MountPoints().front()});
    clickBox(drives, 0);
    EXPECT_FALSE(first->state().checked);
    EXPECT_EQ(drives->item(0)->checkState(), Qt::Unchecked);
}
