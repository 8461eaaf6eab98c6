#pragma once
#include <functional>
#include <string>

#include <QObject>

class QAction;
class QMenu;
class QWidget;

namespace vorlix {

class HexDumpPanel;
class ResultListView;
class Tmfs;

// The actions on the selected hits: the list's popup menu and its handlers, the
// double click, and the hex dump that follows the selection.
class ListActions : public QObject {
    Q_OBJECT
public:
    // store: the window's result store at the time of the call.
    ListActions(ResultListView& list, HexDumpPanel& hexPanel, std::function<Tmfs*()> store,
                const std::string& programPath, QWidget& window);

    QMenu* Popup() const { return lv1PopUp_; }

public slots:
    // Double click on a row; opening a hit with its default application comes with
    // the file actions.
    void iOPenStdClick();
    void iHexDumpClick();
    void DoDump();
    void ListView1SelectItem();

private:
    void buildPopup(QWidget& window);

    ResultListView& list_;
    HexDumpPanel& hexPanel_;
    std::function<Tmfs*()> store_;
    std::string programPath_;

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
