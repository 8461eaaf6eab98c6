/*
 * Declares WindowParts, a bundle of plain pointers to a main window's named controls, and two
 * Parts helpers that build it from the window itself or from a unique_ptr that owns the window.
 * The constructor fills every field. A field is null only when its control was not found, and by
 * then a test failure has already been recorded.
 */
#pragma once
// The main window's controls, found by their object names as a user of the
// accessibility tree or a style sheet would name them.
#include <memory>

#include <QWidget>

// Forward declarations are enough because the struct holds only pointers; a test that calls
// through a member must include that class's own header.
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QMenu;
class QSpinBox;
class QStatusBar;
class QToolButton;

namespace vorlix {
class HexDumpPanel;
class ResultListModel;
class ResultListView;
class RollUpPanel;
class ShellFolderTree;
class THexDump;
} // namespace vorlix

namespace vorlix::test {

struct WindowParts {
    explicit WindowParts(const QWidget& window);

    QWidget* pnl1;
    QWidget* pnl2;
    QWidget* pnl3;
    RollUpPanel* suiPanel1;
    RollUpPanel* suiPanel2;
    RollUpPanel* suiPanel3;
    RollUpPanel* suiPanel4;
    RollUpPanel* suiPanel5;
    RollUpPanel* suiPanel6;
    QListWidget* suiCheckGroup1;
    QListWidget* suiCheckGroup2;
    ShellFolderTree* JamShellTree1;
    QLineEdit* suiEdit1;
    QLineEdit* suiEdit2;
    QLineEdit* suiEdit3;
    QCheckBox* cbCase;
    QCheckBox* cbCasePattern;
    QCheckBox* cbHidden;
    QCheckBox* cbDocuments;
    QSpinBox* edMinSize;
    QSpinBox* edMaxSize;
    RollUpPanel* suiPanelDate;
    QComboBox* cbDateKind;
    QCheckBox* cbDateFrom;
    QDateEdit* deDateFrom;
    QCheckBox* cbDateTo;
    QDateEdit* deDateTo;
    QComboBox* cbDateQuick;
    QToolButton* ToolButton1;
    QToolButton* ToolButton2;
    QToolButton* ToolButton3;
    QToolButton* tb5;
    QToolButton* ToolButton4;
    QToolButton* ToolButton6;
    // lv1Model comes after lv1 on purpose, because its initializer asks lv1 for its model.
    ResultListView* lv1;
    ResultListModel* lv1Model;
    THexDump* HexDumpView;
    QStatusBar* sb1;
    QMenu* lv1PopUp;
    QAction* iExplorer;
    QAction* iExpand;
    QAction* iShowFiles;
    QAction* iClose;
    QAction* iShowExpl;
    QAction* iShowHint;
    QAction* iInfo;
    QAction* iOpenSearch;
    QAction* iSaveSearch;
    QAction* iMarkAll;
    QAction* iOPenStd;
    QAction* iLoadMarkwerk;
    QAction* iExplore;
    QAction* iProp;
    QAction* iExpList;
    QAction* iHexDump;
    QAction* iDeleteFile;
};

// Returns by value; copying the struct copies only pointers, so every copy refers to the same
// controls.
inline WindowParts Parts(const QWidget& window)
{
    return WindowParts(window);
}
// The unique_ptr must not be empty, since it is dereferenced without a check; the window stays
// owned by the caller.
template <typename W>
WindowParts Parts(const std::unique_ptr<W>& window)
{
    return WindowParts(*window);
}

} // namespace vorlix::test
