#include "mainwindow/ListActions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QMenu>

#include "mainwindow/HexDumpPanel.h"
#include "mainwindow/ResultListView.h"
#include "mainwindow/WidgetHelpers.h"
#include "search/Tmfs.h"

namespace vorlix {

namespace {

// The maker's editor sits beside the program.
bool MarkwerkBeside(const std::string& programPath)
{
    const size_t slash = programPath.rfind('/');
    const std::string editor = (slash == std::string::npos ? std::string("./") : programPath.substr(0, slash + 1))
        + "Markwerk";
    struct stat st {};
    return ::stat(editor.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(editor.c_str(), X_OK) == 0;
}

} // namespace

ListActions::ListActions(ResultListView& list, HexDumpPanel& hexPanel, std::function<Tmfs*()> store,
                         const std::string& programPath, QWidget& window)
    : QObject(&window)
    , list_(list)
    , hexPanel_(hexPanel)
    , store_(std::move(store))
    , programPath_(programPath)
{
    buildPopup(window);
    connect(&list_, &QAbstractItemView::doubleClicked, this, &ListActions::iOPenStdClick);
    connect(list_.selectionModel(), &QItemSelectionModel::selectionChanged, this, &ListActions::ListView1SelectItem);
    list_.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&list_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { lv1PopUp_->popup(list_.viewport()->mapToGlobal(pos)); });
}

void ListActions::buildPopup(QWidget& window)
{
    lv1PopUp_ = new QMenu(&window);
    lv1PopUp_->setObjectName(QStringLiteral("lv1PopUp"));
    markAllItem_ = MenuItem(lv1PopUp_, "iMarkAll", QStringLiteral("Alle markieren"));
    lv1PopUp_->addSeparator()->setObjectName(QStringLiteral("N5"));
    openDefaultItem_ = MenuItem(lv1PopUp_, "iOPenStd", QStringLiteral("Öffnen mit Standard-Anwendung"));
    openMarkwerkItem_ = MenuItem(lv1PopUp_, "iLoadMarkwerk", QStringLiteral("Öffnen mit Markwerk"));
    openMarkwerkItem_->setVisible(MarkwerkBeside(programPath_));
    showInFileManagerItem_ = MenuItem(lv1PopUp_, "iExplore", QStringLiteral("Explorer"));
    showInFileManagerItem_->setShortcut(QKeySequence(Qt::Key_F3));
    propertiesItem_ = MenuItem(lv1PopUp_, "iProp", QStringLiteral("Datei Eigenschaften"));
    lv1PopUp_->addSeparator()->setObjectName(QStringLiteral("N2"));
    saveListItem_ = MenuItem(lv1PopUp_, "iExpList", QStringLiteral("Dateiliste speichern"));
    hexDumpItem_ = MenuItem(lv1PopUp_, "iHexDump", QStringLiteral("Hex-Dump anzeigen"));
    lv1PopUp_->addSeparator()->setObjectName(QStringLiteral("N4"));
    deleteItem_ = MenuItem(lv1PopUp_, "iDeleteFile", QStringLiteral("Dateien löschen"));
    connect(hexDumpItem_, &QAction::triggered, this, &ListActions::iHexDumpClick);
}

void ListActions::iOPenStdClick()
{
}

void ListActions::iHexDumpClick()
{
    const int row = list_.FirstSelectedRow();
    const Tmfs* store = store_();
    // The path from the store, never from the shown text: names need not be UTF-8.
    const bool valid = row >= 0 && store && row < store->Count();
    hexPanel_.ShowFile(valid ? store->GetFullPath(row) : std::string());
}

void ListActions::DoDump()
{
    iHexDumpClick();
}

void ListActions::ListView1SelectItem()
{
    if (!hexPanel_.isRolled())
        DoDump();
}

} // namespace vorlix
