#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QMainWindow>

#include "search/myFFRecr.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QSpinBox;
class QSplitter;
class QStatusBar;
class QTableView;
class QToolBar;
class QToolButton;

namespace vorlix {

class ResultListModel;
class ResultListView;
class RollUpPanel;
class ShellFolderTree;
class TFormProgress;
class THexDump;
class Tmfs;
struct FindData;

// The prompts that empty criteria edits show, by the edit's Tag. An edit that
// shows its prompt counts as empty.
extern const std::array<const char*, 2> EditPrompts;

// The criteria of one search as the window's controls give them. Record.Folders is
// left empty: copy Folders into it just before the run.
struct SearchCriteria {
    myFFRecr Record;
    std::vector<std::string> Folders;
};

class TfrmVorlix : public QMainWindow {
    Q_OBJECT
public:
    // programPath: the program file (names the settings file, goes into the folder
    // menu entry); commandLineFolder: the first argument, quotes allowed.
    TfrmVorlix(std::string programPath, std::string commandLineFolder, QWidget* parent = nullptr);
    ~TfrmVorlix() override;

    // Folder side
    QWidget* pnl1 = nullptr;
    RollUpPanel* suiPanel5 = nullptr;
    QListWidget* suiCheckGroup2 = nullptr;
    RollUpPanel* suiPanel6 = nullptr;
    ShellFolderTree* JamShellTree1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    // Search side
    RollUpPanel* suiPanel1 = nullptr;
    QFrame* pnl2 = nullptr;
    QLabel* lbl1 = nullptr;
    QLabel* lbl2 = nullptr;
    QLabel* lbl3 = nullptr;
    QLineEdit* suiEdit1 = nullptr; // name patterns, Tag 0
    QLineEdit* suiEdit3 = nullptr; // exclusion patterns, Tag 0
    QLineEdit* suiEdit2 = nullptr; // text in files, Tag 1
    QCheckBox* cbCase = nullptr;
    QCheckBox* cbCasePattern = nullptr;
    QCheckBox* cbHidden = nullptr;
    RollUpPanel* suiPanel3 = nullptr;
    QLabel* lbl4 = nullptr;
    QSpinBox* edMinSize = nullptr;
    QLabel* lbl5 = nullptr;
    QSpinBox* edMaxSize = nullptr;
    RollUpPanel* suiPanel4 = nullptr;
    QListWidget* suiCheckGroup1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QToolBar* suiToolBar1 = nullptr;
    QToolButton* ToolButton2 = nullptr; // Dateien suchen
    QToolButton* ToolButton1 = nullptr; // Liste löschen
    QToolButton* ToolButton3 = nullptr; // batch buttons, Tag 0 to 3
    QToolButton* tb5 = nullptr;
    QToolButton* ToolButton4 = nullptr;
    QToolButton* ToolButton6 = nullptr;
    ResultListView* lv1 = nullptr;
    ResultListModel* lv1Model = nullptr;
    QSplitter* Splitter2 = nullptr;
    RollUpPanel* suiPanel2 = nullptr;
    QFrame* pnl3 = nullptr; // holds the hex dump control
    THexDump* HexDumpView = nullptr;
    QStatusBar* sb1 = nullptr;

    // Main menu
    QMenu* iProgramm = nullptr;
    QAction* iExplorer = nullptr;
    QAction* iExpand = nullptr;
    QAction* iShowFiles = nullptr;
    QAction* iClose = nullptr;
    QMenu* iAnsicht = nullptr;
    QAction* iShowExpl = nullptr;
    QAction* iShowHint = nullptr;
    QMenu* iHelp = nullptr;
    QAction* iInfo = nullptr;

    // Popup menu of the list
    QMenu* lv1PopUp = nullptr;
    QAction* iMarkAll = nullptr;
    QAction* iOPenStd = nullptr;
    QAction* iLoadMarkwerk = nullptr;
    QAction* iExplore = nullptr;
    QAction* iProp = nullptr;
    QAction* iExpList = nullptr;
    QAction* iHexDump = nullptr;
    QAction* iDeleteFile = nullptr;

    // The result store of the last search; owned by the window. Created when the
    // window is created, replaced by every search, freed when the window closes.
    Tmfs* mfs = nullptr;

    // The search command. A start while one runs does nothing: the progress
    // handling lets events through, so a second start could come in from there.
    static inline bool SearchBusy = false;
    // The dialog of the running search, only while it runs.
    TFormProgress* ProgressDlg = nullptr;
    int ProgressTicks = 0;
    // Column and direction of the last column click; a search leaves them alone.
    int LastSortColumn = 0;
    bool LastSortAscending = true;

    // The criteria the controls describe now.
    SearchCriteria FillCriteria() const;
    // The store's progress call during a run.
    void SearchProgress(void* Sender, const std::string& Pfad, const FindData& b);
    // Puts the outcome of the run into the window: summary, hit count, rows, focus.
    void ShowResults(const std::string& searchTime);

    const std::string& ProgramPath() const { return programPath_; }
    std::string SettingsPath() const;
    // Hints at the mouse pointer (the status bar shows them anyway).
    bool HintsShown() const { return hintsShown_; }
    // The prompt an edit shows while empty.
    static QString PromptOf(const QLineEdit* edit);
    // The edit's text, empty when it shows its prompt.
    static QString EditText(const QLineEdit* edit);
    // Brings the window to the front, restoring it when minimised.
    void Activate();

public slots:
    // The search command; Enter in a criteria edit and "Dateien suchen" land here.
    virtual void suiButton1Click();
    // "Liste löschen": no rows, no hits; the folder table and totals stay.
    void ToolButton1Click();

    // Result list
    void iListView1ColumnClick(int column);
    void ListView1SelectItem();
    // Double click on a row; the file actions fill it in.
    void iOPenStdClick();
    // Hex dump panel
    void iHexDumpClick();
    void DoDump();
    void DumpOff(vorlix::RollUpPanel* panel);

    // Window handlers
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormResize();
    // Menu handlers
    void iCloseClick();
    void iExplorerClick();
    void iExpandClick();
    void iShowFilesClick();
    void iShowExplClick();
    void iShowHintClick();
    void iInfoClick();
    // Folder selection
    void FillDriveList();
    void suiPanel5Rolled(vorlix::RollUpPanel* panel);
    void JamShellTree1Change();
    void RolledEgal(vorlix::RollUpPanel* panel);
    void Edit1Enter(QLineEdit* edit);
    void Edit1Exit(QLineEdit* edit);
    // True when the key was swallowed.
    bool Edit1KeyPress(QLineEdit* edit, int key);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void buildFolderSide();
    void buildCriteria();
    void buildList();
    void buildMenus();
    void applyBounds(const std::string& bounds);
    void applyColumnWidths(const std::string& widths);
    QString folderCaption() const;

    std::string programPath_;
    std::string commandLineFolder_;
    bool hintsShown_ = true;
    bool shown_ = false;
    bool closed_ = false;
    bool closeAfterSearch_ = false;
    QElapsedTimer labelsWritten_; // when the progress labels were last written
};

} // namespace vorlix
