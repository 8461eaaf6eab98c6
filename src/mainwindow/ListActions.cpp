/*
 * Carries out the actions on the result list: the context menu, double click, F3 and Delete,
 * saving the list, deleting files and filling the hex-dump panel. Paths always come from the Tmfs
 * store returned by store_, which may be null when there is no result, so each action checks for
 * that first. Selection changes and model resets redraw the dump only while its panel is open. The
 * event filter on the list gives Delete to the list alone and sends it to deletion.
 */
#include "mainwindow/ListActions.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QStatusTipEvent>

#include "desktop/DesktopServices.h"
#include "dialogs/MessageDialogs.h"
#include "dialogs/SaveListDialog.h"
#include "mainwindow/FileRemoval.h"
#include "mainwindow/HexDumpPanel.h"
#include "mainwindow/ResultListModel.h"
#include "mainwindow/ResultListView.h"
#include "mainwindow/SelectedHits.h"
#include "mainwindow/TextBytes.h"
#include "mainwindow/WidgetHelpers.h"
#include "platform/FileWriting.h"
#include "platform/PathParts.h"
#include "platform/ProgramStart.h"
#include "search/Tmfs.h"

namespace vorlix {

namespace {

// The most files passed to Markwerk in one start. The message in iLoadMarkwerkClick states the
// same number.
constexpr size_t kMarkwerkMaxFiles = 20;

const QString kDeleteQuestion = QStringLiteral("Dateien können nicht immer in den Papierkorb\r"
                                               "gelöscht werden, sind also ggf. nicht wieder\r"
                                               "herzustellen!\r"
                                               "\r"
                                               "Sollen die Dateien wirklich gelöscht werden?");

} // namespace

ListActions::ListActions(ResultListView& list, HexDumpPanel& hexPanel, std::function<Tmfs*()> store,
                         const std::string& programPath, QWidget& window)
    : QObject(&window)
    , list_(list)
    , hexPanel_(hexPanel)
    , store_(std::move(store))
    , programPath_(programPath)
    , window_(window)
    , desktop_(std::make_unique<DesktopServices>())
{
    setObjectName(QStringLiteral("ListActions"));
    // The popup is built before the connections below, because the context-menu lambda uses
    // lv1PopUp_.
    buildPopup(window);
    connect(&list_, &QAbstractItemView::doubleClicked, this, &ListActions::iOPenStdClick);
    // The selection model is taken once here, so the list must already have its model.
    connect(list_.selectionModel(), &QItemSelectionModel::selectionChanged, this, &ListActions::ListView1SelectItem);
    // A new search, "Keine Treffer", "Liste löschen" and a sort reset the rows and
    // drop the selection without a selection signal; the dump follows them too.
    connect(list_.model(), &QAbstractItemModel::modelReset, this, &ListActions::ListView1SelectItem);
    list_.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&list_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { lv1PopUp_->popup(list_.viewport()->mapToGlobal(pos)); });
    // The filter sees the list's key events before the list does; see eventFilter.
    list_.installEventFilter(this);
}

ListActions::~ListActions() = default;

void ListActions::buildPopup(QWidget& window)
{
    lv1PopUp_ = new QMenu(&window);
    lv1PopUp_->setObjectName(QStringLiteral("lv1PopUp"));
    markAllItem_ = MenuItem(lv1PopUp_, "iMarkAll", QStringLiteral("Alle markieren"));
    lv1PopUp_->addSeparator()->setObjectName(QStringLiteral("N5"));
    openDefaultItem_ = MenuItem(lv1PopUp_, "iOPenStd", QStringLiteral("Öffnen mit Standard-Anwendung"));
    openMarkwerkItem_ = MenuItem(lv1PopUp_, "iLoadMarkwerk", QStringLiteral("Öffnen mit Markwerk"));
    // FindProgram is asked only when the menu is built, so the item's visibility is not checked
    // again later.
    openMarkwerkItem_->setVisible(!FindProgram(markwerkPath()).empty());
    showInFileManagerItem_ = MenuItem(lv1PopUp_, "iExplore", QStringLiteral("Explorer"));
    showInFileManagerItem_->setShortcut(QKeySequence(Qt::Key_F3));
    // The popup is hidden most of the time; the window carries the short cut.
    window.addAction(showInFileManagerItem_);
    propertiesItem_ = MenuItem(lv1PopUp_, "iProp", QStringLiteral("Datei Eigenschaften"));
    lv1PopUp_->addSeparator()->setObjectName(QStringLiteral("N2"));
    saveListItem_ = MenuItem(lv1PopUp_, "iExpList", QStringLiteral("Dateiliste speichern"));
    hexDumpItem_ = MenuItem(lv1PopUp_, "iHexDump", QStringLiteral("Hex-Dump anzeigen"));
    lv1PopUp_->addSeparator()->setObjectName(QStringLiteral("N4"));
    deleteItem_ = MenuItem(lv1PopUp_, "iDeleteFile", QStringLiteral("Dateien löschen"));

    connect(lv1PopUp_, &QMenu::aboutToShow, this, &ListActions::lv1PopupMenu1Popup);
    // A popup is a window of its own: its status tips would stop there and never
    // reach the status bar.
    connect(lv1PopUp_, &QMenu::hovered, this, [this](QAction* item) { showStatusTip(item->statusTip()); });
    connect(lv1PopUp_, &QMenu::aboutToHide, this, [this] { showStatusTip(QString()); });
    connect(markAllItem_, &QAction::triggered, this, &ListActions::iMarkAllClick);
    connect(openDefaultItem_, &QAction::triggered, this, &ListActions::iOPenStdClick);
    connect(openMarkwerkItem_, &QAction::triggered, this, &ListActions::iLoadMarkwerkClick);
    connect(showInFileManagerItem_, &QAction::triggered, this, &ListActions::iExploreClick);
    connect(propertiesItem_, &QAction::triggered, this, &ListActions::iPropClick);
    connect(saveListItem_, &QAction::triggered, this, &ListActions::iExpListClick);
    connect(hexDumpItem_, &QAction::triggered, this, &ListActions::iHexDumpClick);
    connect(deleteItem_, &QAction::triggered, this, &ListActions::iDeleteFileClick);
}

// ---------------------------------------------------------------- helpers

int ListActions::selectedCount() const
{
    return static_cast<int>(list_.SelectedRowList().size());
}

std::string ListActions::singleSelectedPath() const
{
    const Tmfs* store = store_();
    // Empty when there is no store or the selection is not exactly one row. The callers take that
    // as nothing to do.
    if (!store || selectedCount() != 1)
        return {};
    return store->GetFullPath(list_.FirstSelectedRow());
}

std::string ListActions::markwerkPath() const
{
    // The maker's editor sits beside the program.
    const std::string_view folder = FolderPart(programPath_);
    return (folder.empty() ? std::string("./") : std::string(folder)) + "Markwerk";
}

void ListActions::showStatusTip(const QString& text)
{
    QStatusTipEvent tip(text);
    QCoreApplication::sendEvent(&window_, &tip);
}

void ListActions::showHitCount()
{
    const Tmfs* store = store_();
    // No store counts as zero hits.
    const int count = store ? store->Count() : 0;
    // The model counts them in the first column's caption too.
    list_.ResultModel()->SetItemCount(count);
    list_.viewport()->update();
}

// ---------------------------------------------------------------- popup

void ListActions::lv1PopupMenu1Popup()
{
    // Runs each time the popup opens. Properties and the default program need exactly one file;
    // Markwerk and Delete need at least one.
    const int n = selectedCount();
    propertiesItem_->setEnabled(n == 1);
    openMarkwerkItem_->setEnabled(n > 0);
    deleteItem_->setEnabled(n > 0);
    if (n == 1) {
        const std::string program = desktop_->DefaultProgram(singleSelectedPath());
        openDefaultItem_->setEnabled(!program.empty());
        // The status tip names the default program and reaches the status bar through the hovered
        // handler.
        openDefaultItem_->setStatusTip(ShownText(program));
    } else {
        openDefaultItem_->setEnabled(false);
    }
}

void ListActions::iMarkAllClick()
{
    if (list_.ResultModel()->rowCount() > 0)
        list_.selectAll();
}

void ListActions::iOPenStdClick()
{
    const std::string path = singleSelectedPath();
    if (path.empty())
        return;
    std::string refusal;
    // A failure is reported only when it comes with a reason. A failure with an empty refusal
    // stays silent.
    if (!desktop_->OpenWithDefault(path, &refusal) && !refusal.empty())
        MsgInfo(QString::fromStdString(refusal));
}

void ListActions::iLoadMarkwerkClick()
{
    const Tmfs* store = store_();
    if (!store)
        return;
    SelectedHits hits = GetSelectedFileList(list_, *store);
    // With 25 hits selected, the user is told, and the first 20 paths in the order
    // GetSelectedFileList gives are passed on.
    if (hits.size() > kMarkwerkMaxFiles) {
        MsgInfo(QStringLiteral("Es werden maximal 20 Dateien mit dem Editor geöffnet"));
        hits.Paths.resize(kMarkwerkMaxFiles);
    }
    // Whether the editor started is not reported.
    desktop_->StartProgram(markwerkPath(), hits.Paths);
}

void ListActions::iExploreClick()
{
    const Tmfs* store = store_();
    // Takes the first selected row even when several are selected.
    const int row = list_.FirstSelectedRow();
    if (!store || row < 0)
        return;
    desktop_->ShowInFileManager(store->GetFullPath(row));
}

void ListActions::iPropClick()
{
    const std::string path = singleSelectedPath();
    if (!path.empty())
        desktop_->ShowProperties(path, &window_);
}

// ---------------------------------------------------------------- save list

void ListActions::iExpListClick()
{
    const Tmfs* store = store_();
    if (!store)
        return;
    // No selection means the whole list, so everything is selected first. An empty list still has
    // no selection, and the function ends at the next check.
    if (selectedCount() == 0)
        iMarkAllClick();
    if (selectedCount() == 0)
        return;
    const std::optional<QString> fileName = AskSaveListName(&window_, QStringLiteral("Dateiname angeben"));
    if (!fileName)
        return;
    // Every row in display order, the path bytes from the store.
    const int rows = std::min(list_.ResultModel()->rowCount(), store->Count());
    std::string text;
    for (int row = 0; row < rows; ++row) {
        text += store->GetFullPath(row);
        text += '\n';
    }
    // encodeName turns the chosen name into the byte form that file names take on this system.
    if (WriteConfirmedFile(QFile::encodeName(*fileName).toStdString(), text))
        MsgInfo(QStringLiteral("Dateiliste gespeichert in: ") + *fileName);
    else
        MsgInfo(QStringLiteral("Dateiliste konnte nicht gespeichert werden!"));
}

// ---------------------------------------------------------------- delete

void ListActions::iDeleteFileClick()
{
    Tmfs* store = store_();
    if (!store || selectedCount() == 0)
        return;
    // "Nein" is the safe answer: it has the focus, and Escape gives it.
    if (!MsgConfirmDefaultNo(kDeleteQuestion, QString()))
        return;
    SelectedHits hits = GetSelectedFileList(list_, *store);
    if (hits.empty())
        return;
    // The removal shows its own progress window after removalProgressDelayMs_. outcome.Stayed is
    // read below by the same index as hits.SelectedIndexes.
    FileRemoval removal(*desktop_, &window_, removalProgressDelayMs_);
    const RemovalOutcome outcome = removal.Run(hits.Paths);
    list_.clearSelection();
    // Hits whose files stay (-1) are kept and selected again where they land.
    std::vector<int>& positions = hits.SelectedIndexes;
    std::vector<int> stayed;
    int removedBefore = 0;
    for (size_t i = 0; i < positions.size(); ++i) {
        if (outcome.Stayed[i]) {
            stayed.push_back(positions[i] - removedBefore);
            positions[i] = -1;
        } else {
            ++removedBefore;
        }
    }
    // Only the store changes here, so showHitCount has to bring the model's count up to date.
    store->DeleteItems(positions);
    showHitCount();
    // The rows are selected again after the count is refreshed, so their new positions exist in
    // the model.
    list_.SelectRows(stayed);
    if (!outcome.Report.isEmpty())
        MsgReport(outcome.Report, outcome.ReportDetails);
}

bool ListActions::FormShortCut(const QKeyEvent& key)
{
    // Returns true even with nothing selected, so Delete in the focused list never goes on to
    // other handlers.
    if (key.key() != Qt::Key_Delete || !list_.hasFocus())
        return false;
    if (selectedCount() > 0)
        iDeleteFileClick();
    return true;
}

bool ListActions::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &list_ && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Delete belongs to the list, whatever modifier is held: no other short cut sees it.
        if (key->key() == Qt::Key_Delete && event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        // F3 in the list stays "Explorer"; the dump steps through the matches.
        if (event->type() == QEvent::KeyPress && FormShortCut(*key))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------- hex dump

void ListActions::iHexDumpClick()
{
    const int row = list_.FirstSelectedRow();
    const Tmfs* store = store_();
    // The path from the store, never from the shown text: names need not be UTF-8.
    const bool valid = row >= 0 && store && row < store->Count();
    DumpMatch match;
    const HitPlace* place = valid ? store->PlaceOf(row) : nullptr;
    // A match in the text of a document has no bytes of its own in the file.
    if (place && !place->inDocument) {
        match.offset = place->offset;
        match.length = place->length;
        match.text = store->SearchedText();
        match.caseSensitive = store->SearchedTextCase();
    }
    // An invalid row passes an empty path, which only empties the dump.
    hexPanel_.ShowFile(valid ? store->GetFullPath(row) : std::string(), match);
}

void ListActions::DoDump()
{
    iHexDumpClick();
}

void ListActions::ListView1SelectItem()
{
    // A rolled-up panel stays empty: DumpOff cleared it, and a new selection does not open it
    // again.
    if (!hexPanel_.isRolled())
        DoDump();
}

} // namespace vorlix
