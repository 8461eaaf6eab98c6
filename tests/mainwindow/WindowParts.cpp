/*
 * Looks up each control of a main window by its object name and stores a non-owning pointer to it.
 * Every lookup goes through Find, which uses Qt's recursive findChild, so controls nested in
 * panels are found as well. A missing control records a non-fatal gtest failure and leaves that
 * one pointer null, so a test run reports every absent name at once instead of stopping at the
 * first. The result model is read from the list view once that view has been found, and stays null
 * when the view is missing. The window must outlive the struct, whose pointers borrow its
 * children.
 */
#include "WindowParts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolButton>

#include "hexdump/THexDump.h"
#include "mainwindow/ResultListModel.h"
#include "mainwindow/ResultListView.h"
#include "mainwindow/RollUpPanel.h"
#include "mainwindow/ShellFolderTree.h"

namespace vorlix::test {

namespace {

// ADD_FAILURE rather than an ASSERT keeps the constructor going, so the remaining members are
// still filled and each missing name is reported in the same run.
template <typename T>
T* Find(const QWidget& window, const char* name)
{
    // findChild filters by type as well as by name, so a child with the right name but another
    // class also counts as not found and gives null.
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        ADD_FAILURE() << "no control named " << name;
    return found;
}

} // namespace

// Members are initialized in declaration order, and lv1 is declared before lv1Model, so lv1 is
// already set when lv1Model reads it; reordering those two fields in the header would have
// lv1Model read an unset pointer.
WindowParts::WindowParts(const QWidget& w)
    : pnl1(Find<QWidget>(w, "pnl1"))
    , pnl2(Find<QWidget>(w, "pnl2"))
    , pnl3(Find<QWidget>(w, "pnl3"))
    , suiPanel1(Find<RollUpPanel>(w, "suiPanel1"))
    , suiPanel2(Find<RollUpPanel>(w, "suiPanel2"))
    , suiPanel3(Find<RollUpPanel>(w, "suiPanel3"))
    , suiPanel4(Find<RollUpPanel>(w, "suiPanel4"))
    , suiPanel5(Find<RollUpPanel>(w, "suiPanel5"))
    , suiPanel6(Find<RollUpPanel>(w, "suiPanel6"))
    , suiCheckGroup1(Find<QListWidget>(w, "suiCheckGroup1"))
    , suiCheckGroup2(Find<QListWidget>(w, "suiCheckGroup2"))
    , JamShellTree1(Find<ShellFolderTree>(w, "JamShellTree1"))
    , suiEdit1(Find<QLineEdit>(w, "suiEdit1"))
    , suiEdit2(Find<QLineEdit>(w, "suiEdit2"))
    , suiEdit3(Find<QLineEdit>(w, "suiEdit3"))
    , cbCase(Find<QCheckBox>(w, "cbCase"))
    , cbCasePattern(Find<QCheckBox>(w, "cbCasePattern"))
    , cbHidden(Find<QCheckBox>(w, "cbHidden"))
    , cbDocuments(Find<QCheckBox>(w, "cbDocuments"))
    , edMinSize(Find<QSpinBox>(w, "edMinSize"))
    , edMaxSize(Find<QSpinBox>(w, "edMaxSize"))
    , suiPanelDate(Find<RollUpPanel>(w, "suiPanelDate"))
    , cbDateKind(Find<QComboBox>(w, "cbDateKind"))
    , cbDateFrom(Find<QCheckBox>(w, "cbDateFrom"))
    , deDateFrom(Find<QDateEdit>(w, "deDateFrom"))
    , cbDateTo(Find<QCheckBox>(w, "cbDateTo"))
    , deDateTo(Find<QDateEdit>(w, "deDateTo"))
    , cbDateQuick(Find<QComboBox>(w, "cbDateQuick"))
    , ToolButton1(Find<QToolButton>(w, "ToolButton1"))
    , ToolButton2(Find<QToolButton>(w, "ToolButton2"))
    , ToolButton3(Find<QToolButton>(w, "ToolButton3"))
    , tb5(Find<QToolButton>(w, "tb5"))
    , ToolButton4(Find<QToolButton>(w, "ToolButton4"))
    , ToolButton6(Find<QToolButton>(w, "ToolButton6"))
    , lv1(Find<ResultListView>(w, "lv1"))
    , lv1Model(lv1 ? lv1->ResultModel() : nullptr)
    , HexDumpView(Find<THexDump>(w, "HexDumpView"))
    , sb1(Find<QStatusBar>(w, "sb1"))
    , lv1PopUp(Find<QMenu>(w, "lv1PopUp"))
    , iExplorer(Find<QAction>(w, "iExplorer"))
    , iExpand(Find<QAction>(w, "iExpand"))
    , iShowFiles(Find<QAction>(w, "iShowFiles"))
    , iClose(Find<QAction>(w, "iClose"))
    , iShowExpl(Find<QAction>(w, "iShowExpl"))
    , iShowHint(Find<QAction>(w, "iShowHint"))
    , iInfo(Find<QAction>(w, "iInfo"))
    , iOpenSearch(Find<QAction>(w, "iOpenSearch"))
    , iSaveSearch(Find<QAction>(w, "iSaveSearch"))
    , iMarkAll(Find<QAction>(w, "iMarkAll"))
    , iOPenStd(Find<QAction>(w, "iOPenStd"))
    , iLoadMarkwerk(Find<QAction>(w, "iLoadMarkwerk"))
    , iExplore(Find<QAction>(w, "iExplore"))
    , iProp(Find<QAction>(w, "iProp"))
    , iExpList(Find<QAction>(w, "iExpList"))
    , iHexDump(Find<QAction>(w, "iHexDump"))
    , iDeleteFile(Find<QAction>(w, "iDeleteFile"))
{
}

} // namespace vorlix::test
