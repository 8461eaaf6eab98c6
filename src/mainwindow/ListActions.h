#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

class QAction;
class QKeyEvent;
class QMenu;
class QWidget;

namespace vorlix {

class DesktopServices;
class HexDumpPanel;
class ResultListView;
class Tmfs;

// The actions on the selected hits: the list's popup menu and its handlers, the
// double click, the Delete key, and the hex dump that follows the selection.
class ListActions : public QObject {
    Q_OBJECT
public:
    // store: the window's result store at the time of the call.
    ListActions(ResultListView& list, HexDumpPanel& hexPanel, std::function<Tmfs*()> store,
                const std::string& programPath, QWidget& window);
    ~ListActions() override;

    QMenu* Popup() const { return lv1PopUp_; }
    DesktopServices& Desktop() { return *desktop_; }

    // How long a deletion runs before its progress window shows.
    void SetRemovalProgressDelay(int ms) { removalProgressDelayMs_ = ms; }

public slots:
    void lv1PopupMenu1Popup();
    void iMarkAllClick();
    // Also the double click on a row.
    void iOPenStdClick();
    void iLoadMarkwerkClick();
    void iExploreClick();
    void iPropClick();
    void iExpListClick();
    void iHexDumpClick();
    void iDeleteFileClick();
    void DoDump();
    void ListView1SelectItem();

public:
    // The Delete key while the list has the focus: true when handled.
    bool FormShortCut(const QKeyEvent& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPopup(QWidget& window);
    int selectedCount() const;
    // The path of the one selected row; empty unless exactly one is selected.
    std::string singleSelectedPath() const;
    std::string markwerkPath() const;
    void showHitCount();
    void showStatusTip(const QString& text);

    ResultListView& list_;
    HexDumpPanel& hexPanel_;
    std::function<Tmfs*()> store_;
    std::string programPath_;
    QWidget& window_;
    std::unique_ptr<DesktopServices> desktop_;
    int removalProgressDelayMs_ = 500;

    QMenu* lv1PopUp_ = nullptr;
    QAction* markAllItem_ = nullptr;
    QAction* openDefaultItem_ = nullptr;
    QAction* openMarkwerkItem_ = nullptr;
    QAction* showInFileManagerItem_ = nullptr;
    QAction* propertiesItem_ = nullptr;
    QAction* saveListItem_ = nullptr;
    QAction* hexDumpItem_ = nullptr;
    QAction* deleteItem_ = nullptr;
};

} // namespace vorlix
