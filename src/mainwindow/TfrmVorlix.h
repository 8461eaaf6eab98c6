#pragma once
#include <memory>
#include <string>

#include <QMainWindow>

#include "mainwindow/CriteriaPanel.h"
#include "mainwindow/SearchCommand.h"

class QAction;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;

namespace vorlix {

class BatchCommands;
class FolderSide;
class HexDumpPanel;
class JobRunner;
class ListActions;
class ResultListView;
class RollUpPanel;
class SkippedReport;
class TextCache;
class Tmfs;
struct WindowState;

// The main window: its lifecycle and settings, the menus, and the routing between
// its parts (folder side, criteria, search command, result list, list actions,
// batch commands, hex dump panel). Widgets keep their documented object names.
class TfrmVorlix : public QMainWindow, private SearchHost {
    Q_OBJECT
public:
    // programPath: the program file (names the settings file, goes into the folder
    // menu entry); commandLineFolder: the first argument, quotes allowed: a start
    // folder, or a saved search that is opened and searched once the window shows.
    TfrmVorlix(std::string programPath, std::string commandLineFolder, QWidget* parent = nullptr);
    ~TfrmVorlix() override;

    // The result store of the last search: created with the window, replaced by
    // every search, freed when the window closes.
    Tmfs* Store() const { return mfs_.get(); }
    // Frees the old store and shows this one; the rows follow at the next ShowResults.
    void AdoptStore(std::unique_ptr<Tmfs> store);
    const SearchCommand& Search() const { return *search_; }

    // The criteria the controls describe now.
    myFFRecr FillCriteria() const;
    // Puts the outcome of a run into the window: summary, hit count, rows, focus.
    void ShowResults(const std::string& searchTime);

    const std::string& ProgramPath() const { return programPath_; }
    std::string SettingsPath() const;
    // Hints at the mouse pointer (the status bar shows them anyway).
    bool HintsShown() const { return hintsShown_; }
    // Brings the window to the front, restoring it when minimised.
    void Activate();
    // Shows every criterion and the start folders of a saved search in the controls
    // and searches them. A file that cannot be read is reported and changes nothing:
    // false.
    bool OpenSavedSearch(const std::string& path);

public slots:
    // The search command; Enter in a criteria edit and "Dateien suchen" land here.
    virtual void suiButton1Click();
    // "Liste löschen": no rows, no hits; the folder table and totals stay.
    void ToolButton1Click();

    void FormCreate();
    void FormShow();
    void FormClose();
    void FormResize();
    void iCloseClick();
    void iExplorerClick();
    void iExpandClick();
    void iShowFilesClick();
    void iShowExplClick();
    void iShowHintClick();
    void iInfoClick();
    // Empties the cache of the text taken out of documents.
    void iClearTextCacheClick();
    // "In Ergebnissen suchen": the criteria over the hits of the list, no walk.
    void iRefineClick();
    // "Verlauf löschen": the drop-downs of the three criteria edits.
    void iClearHistoryClick();
    void iSaveSearchClick();
    void iOpenSearchClick();
    // OpenSavedSearch in front, once no search, dialog or job holds the window.
    void OpenSavedSearchWhenFree(const std::string& path);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // SearchHost
    QWidget& HostWindow() override { return *this; }
    void ClearList() override { ToolButton1Click(); }
    Tmfs& NewStore() override;
    myFFRecr Criteria() const override { return FillCriteria(); }

    void buildWindow();
    void buildSearchSide();
    void buildToolBar();
    void buildList();
    void buildMenus();
    void addRefineItems(QMenu* menu);
    // "In Ergebnissen suchen" only while there are hits and no search runs.
    void updateRefineItem();
    // The summary in the caption, then hit count, rows and focus.
    void showOutcome(const std::string& summary);
    void chainTabOrder();
    WindowState captureState() const;
    void applyState(const WindowState& state);
    void applyBounds(const std::string& bounds);
    std::string boundsText() const;
    void selectStartFolder(const std::string& storedFolder);
    void buildSavedSearchItems(QMenu* menu);
    QString savedSearchFolder() const;
    void openPendingSavedSearch();
    void fitCriteria();
    // False, said in the status bar, when a ticked day field shows no day.
    bool daysReadable();

    std::string programPath_;
    std::string commandLineFolder_;
    std::string savedSearchAtStart_;
    std::string pendingSavedSearch_;
    QString savedSearchFolder_; // of the last saved search saved or opened in this run
    bool hintsShown_ = true;
    bool shown_ = false;
    bool closed_ = false;
    bool closeAfterSearch_ = false;

    std::unique_ptr<Tmfs> mfs_;
    // The text taken out of documents, kept between searches; made at the first
    // search that needs it.
    TextCache* textCache();
    std::unique_ptr<TextCache> textCache_;
    std::unique_ptr<JobRunner> cacheRunner_;
    SearchCommand* search_ = nullptr;

    QSplitter* sideSplitter_ = nullptr;
    FolderSide* folderSide_ = nullptr;
    RollUpPanel* searchSide_ = nullptr;
    CriteriaPanel* criteria_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QToolButton* searchButton_ = nullptr;
    QToolButton* clearListButton_ = nullptr;
    BatchCommands* batch_ = nullptr;
    QSplitter* listSplitter_ = nullptr;
    ResultListView* resultList_ = nullptr;
    HexDumpPanel* hexPanel_ = nullptr;
    ListActions* listActions_ = nullptr;
    SkippedReport* skippedReport_ = nullptr;

    QAction* folderMenuEntryItem_ = nullptr;
    QAction* expandSelectedItem_ = nullptr;
    QAction* treeShowsFilesItem_ = nullptr;
    QAction* closeItem_ = nullptr;
    QAction* toggleFolderSideItem_ = nullptr;
    QAction* showHintsItem_ = nullptr;
    QAction* aboutItem_ = nullptr;
    QAction* clearTextCacheItem_ = nullptr;
    QAction* refineItem_ = nullptr;
    QAction* clearHistoryItem_ = nullptr;
    QAction* openSearchItem_ = nullptr;
    QAction* saveSearchItem_ = nullptr;
};

} // namespace vorlix
