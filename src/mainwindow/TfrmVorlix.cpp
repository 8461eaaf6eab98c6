#include "mainwindow/TfrmVorlix.h"

#include <algorithm>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/Formatting.h"
#include "common/PathHelpers.h"
#include "common/VersionText.h"
#include "dialogs/MessageDialogs.h"
#include "mainwindow/BatchCommands.h"
#include "mainwindow/FolderMenuEntry.h"
#include "mainwindow/FolderSide.h"
#include "mainwindow/HexDumpPanel.h"
#include "mainwindow/HistorySettings.h"
#include "mainwindow/ListActions.h"
#include "mainwindow/ProgramIcon.h"
#include "mainwindow/ResultListModel.h"
#include "mainwindow/ResultListView.h"
#include "mainwindow/RollUpPanel.h"
#include "mainwindow/SavedSearchInputs.h"
#include "mainwindow/SkippedReport.h"
#include "mainwindow/TextBytes.h"
#include "mainwindow/WidgetHelpers.h"
#include "mainwindow/WindowPlacement.h"
#include "mainwindow/WindowSettings.h"
#include "platform/FolderListing.h"
#include "content/TextCache.h"
#include "mainwindow/JobRunner.h"
#include "platform/SettingsFile.h"
#include "search/SearchSummary.h"
#include "search/Tmfs.h"

namespace vorlix {

namespace {

constexpr int kFolderSideWidth = 182;

} // namespace

TfrmVorlix::TfrmVorlix(std::string programPath, std::string commandLineFolder, QWidget* parent)
    : QMainWindow(parent)
    , programPath_(std::move(programPath))
    , commandLineFolder_(std::move(commandLineFolder))
{
    if (IsSavedSearchArgument(commandLineFolder_))
        savedSearchAtStart_ = StripQuotes(std::exchange(commandLineFolder_, std::string()));
    search_ = new SearchCommand(*this, this);
    buildWindow();
    FormCreate();
}

TfrmVorlix::~TfrmVorlix()
{
    resultList_->ResultModel()->SetStore(nullptr);
}

std::string TfrmVorlix::SettingsPath() const
{
    return SettingsFilePath(programPath_);
}

// ---------------------------------------------------------------- building

void TfrmVorlix::buildWindow()
{
    setObjectName(QStringLiteral("frmVorlix"));
    setWindowTitle(QStringLiteral("Vorlix  Version  [x]  -  Dateien finden"));
    setWindowIcon(ProgramIcon());
    setMinimumSize(150, 50);

    sideSplitter_ = new QSplitter(Qt::Horizontal, this);
    sideSplitter_->setObjectName(QStringLiteral("Splitter1"));
    sideSplitter_->setHandleWidth(5);
    sideSplitter_->setChildrenCollapsible(false);
    setCentralWidget(sideSplitter_);

    folderSide_ = new FolderSide(sideSplitter_);
    buildSearchSide();
    sideSplitter_->addWidget(folderSide_);
    sideSplitter_->addWidget(searchSide_);
    sideSplitter_->setStretchFactor(0, 0);
    sideSplitter_->setStretchFactor(1, 1);

    statusBar()->setObjectName(QStringLiteral("sb1"));
    statusBar()->setAccessibleName(QStringLiteral("Statuszeile"));
    ExposeStatusMessages(statusBar());
    skippedReport_ = new SkippedReport(*statusBar(), [this] { return mfs_.get(); }, *this);

    buildMenus();
    chainTabOrder();

    // A size for the screen, centred on it; the stored bounds may replace it.
    const QRect desk = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, FirstWindowSize(desk), desk));

    connect(folderSide_, &FolderSide::SearchCaptionChanged, searchSide_, &RollUpPanel::setCaption);
    connect(criteria_, &CriteriaPanel::SearchRequested, searchButton_, &QToolButton::click);
    connect(criteria_, &CriteriaPanel::PanelOpened, this, &TfrmVorlix::fitCriteria);
    connect(criteria_, &CriteriaPanel::DayUnreadable, this, [this](const QString& problem) { statusBar()->showMessage(problem); });
    qApp->installEventFilter(this);
}

void TfrmVorlix::chainTabOrder()
{
    // Left to right, top to bottom: where to search, what, the buttons, the hits,
    // the dump, and what could not be searched.
    QList<QWidget*> order = folderSide_->TabOrder() + criteria_->TabOrder();
    for (QAction* a : toolBar_->actions())
        if (QWidget* button = toolBar_->widgetForAction(a); button && button->focusPolicy() != Qt::NoFocus)
            order << button;
    order << resultList_;
    order += hexPanel_->TabOrder();
    order << statusBar()->findChild<QWidget*>(QStringLiteral("sbSkipped"));
    ChainTabOrder(order);
}

void TfrmVorlix::buildSearchSide()
{
    searchSide_ = new RollUpPanel(QStringLiteral("Dateien suchen"), false, sideSplitter_);
    searchSide_->setObjectName(QStringLiteral("suiPanel1"));
    auto* layout = new QVBoxLayout(searchSide_->body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    criteria_ = new CriteriaPanel(searchSide_->body());
    buildToolBar();
    buildList();
    layout->addWidget(criteria_);
    layout->addWidget(toolBar_);
    layout->addWidget(listSplitter_, 1);
}

void TfrmVorlix::buildToolBar()
{
    toolBar_ = new QToolBar(searchSide_->body());
    toolBar_->setObjectName(QStringLiteral("suiToolBar1"));
    toolBar_->setAccessibleName(QStringLiteral("Werkzeugleiste"));
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    auto button = [this](const char* name, const QString& caption, const QString& hint) {
        auto* b = new QToolButton(toolBar_);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        SetHint(b, hint);
        toolBar_->addWidget(b);
        return b;
    };
    searchButton_ = button("ToolButton2", QStringLiteral("Dateien suchen"), QStringLiteral("Suche beginnen"));
    clearListButton_ = button("ToolButton1", QStringLiteral("Liste löschen"), QStringLiteral("Ergebnisse löschen"));
    toolBar_->addSeparator();
    connect(searchButton_, &QToolButton::clicked, this, &TfrmVorlix::suiButton1Click);
    connect(clearListButton_, &QToolButton::clicked, this, &TfrmVorlix::ToolButton1Click);
}

void TfrmVorlix::buildList()
{
    listSplitter_ = new QSplitter(Qt::Vertical, searchSide_->body());
    listSplitter_->setObjectName(QStringLiteral("Splitter2"));
    listSplitter_->setHandleWidth(6);
    listSplitter_->setChildrenCollapsible(false);
    resultList_ = new ResultListView(listSplitter_);
    hexPanel_ = new HexDumpPanel(listSplitter_);
    listSplitter_->addWidget(resultList_);
    listSplitter_->addWidget(hexPanel_);
    listSplitter_->setStretchFactor(0, 1);
    listSplitter_->setStretchFactor(1, 0);
    listSplitter_->setSizes({300, 100});
    listActions_ = new ListActions(*resultList_, *hexPanel_, [this] { return mfs_.get(); }, programPath_, *this);
    batch_ = new BatchCommands(*toolBar_, *resultList_, [this] { return mfs_.get(); }, *statusBar(), *this);
    connect(folderSide_, &FolderSide::FilesDropped, batch_, &BatchCommands::CopyDroppedFiles);
}

// ---------------------------------------------------------------- lifecycle

void TfrmVorlix::FormCreate()
{
    mfs_ = std::make_unique<Tmfs>();
    resultList_->ResultModel()->SetStore(mfs_.get());

    QString caption = windowTitle();
    const qsizetype at = caption.indexOf(QStringLiteral("[x]"));
    if (at >= 0)
        caption.replace(at, 3, ShownText(GetVersionText(2)));
    setWindowTitle(caption);

    const std::string settingsPath = SettingsPath();
    CreateFolderOf(settingsPath);
    WindowState defaults;
    defaults.ShellTreeWidth = folderSide_->TreeWidth();
    const SettingsFile ini(settingsPath);
    if (ini.Problem() != SettingsProblem::None)
        qWarning("vorlix: Einstellungen nicht gelesen, %s: %s", SettingsProblemText(ini.Problem()).data(), settingsPath.c_str());
    applyState(LoadWindowState(ini, defaults));
    criteria_->SetHistory(LoadHistory(ini));
    hexPanel_->setRolled(true);
    folderMenuEntryItem_->setChecked(FolderMenuEntry::Exists());
}

WindowState TfrmVorlix::captureState() const
{
    WindowState s;
    s.Bounds = boundsText();
    s.Criteria = criteria_->Inputs();
    s.Path = folderSide_->SelectedFolder();
    s.ShellTreeWidth = folderSide_->TreeWidth();
    s.ShellTreeExpand = folderSide_->ExpandOnSelected();
    s.ShellTreeFiles = folderSide_->ShowFiles();
    s.ShowHint = showHintsItem_->isChecked();
    s.F2 = !folderSide_->isHidden();
    s.lv1Columns = resultList_->ColumnWidths();
    return s;
}

void TfrmVorlix::applyState(const WindowState& s)
{
    applyBounds(s.Bounds);
    folderSide_->SetTreeWidth(s.ShellTreeWidth);
    criteria_->SetInputs(s.Criteria);
    selectStartFolder(s.Path);
    folderSide_->SetExpandOnSelected(s.ShellTreeExpand);
    folderSide_->SetShowFiles(s.ShellTreeFiles);
    expandSelectedItem_->setChecked(s.ShellTreeExpand);
    treeShowsFilesItem_->setChecked(s.ShellTreeFiles);
    showHintsItem_->setChecked(s.ShowHint);
    hintsShown_ = s.ShowHint;
    folderSide_->setVisible(s.F2);
    resultList_->SetColumnWidths(s.lv1Columns);
}

void TfrmVorlix::selectStartFolder(const std::string& storedFolder)
{
    // A folder named on the command line takes the place of the stored one.
    const std::string argFolder = StripQuotes(commandLineFolder_);
    if (!argFolder.empty() && IsExistingFolder(argFolder))
        folderSide_->SetSelectedFolder(argFolder);
    else if (!storedFolder.empty() && IsExistingFolder(storedFolder))
        folderSide_->SetSelectedFolder(storedFolder);
}

std::string TfrmVorlix::boundsText() const
{
    const int state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    return std::to_string(x()) + ";" + std::to_string(y()) + ";" + std::to_string(width()) + ";"
        + std::to_string(height()) + ";" + std::to_string(state) + ";";
}

void TfrmVorlix::applyBounds(const std::string& bounds)
{
    if (bounds.empty())
        return;
    if (FieldAsInt(bounds, 4, 0) == 2) {
        setWindowState(Qt::WindowMaximized);
        return;
    }
    // x/y are the frame's place and width/height the inner size: the pair that
    // move() and resize() take back unchanged. What the file says is cut to the screens.
    const QRect placed = PlaceStoredBounds(ParseStoredBounds(bounds), QRect(pos(), size()), AvailableScreens(), minimumSize());
    move(placed.topLeft());
    resize(placed.size());
}

void TfrmVorlix::FormShow()
{
    criteria_->ShowPrompts();
    folderSide_->FillDriveList();
    // The folder side starts at its design width whatever the tree's stored width.
    if (folderSide_->isVisible())
        sideSplitter_->setSizes(
            {kFolderSideWidth, std::max(0, sideSplitter_->width() - kFolderSideWidth - sideSplitter_->handleWidth())});
    FormResize();
    if (!savedSearchAtStart_.empty())
        OpenSavedSearchWhenFree(std::exchange(savedSearchAtStart_, std::string()));
}

void TfrmVorlix::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    resultList_->ResultModel()->SetStore(nullptr);
    mfs_.reset();

    SettingsFile ini(SettingsPath());
    SaveWindowState(ini, captureState());
    SaveHistory(ini, criteria_->History());
    // Nothing else is lost when this fails; say so and let the program end.
    if (!ini.UpdateFile())
        qWarning("vorlix: Einstellungen nicht gespeichert, %s: %s", SettingsProblemText(ini.Problem()).data(), ini.FileName().c_str());
}

void TfrmVorlix::FormResize()
{
    criteria_->Relayout();
}

void TfrmVorlix::fitCriteria()
{
    // The open criteria panels side by side may want more room than the window
    // has: it grows, as far as the screen lets it.
    if (!shown_ || isMaximized() || isFullScreen())
        return;
    const int missing = criteria_->MissingWidth();
    if (missing <= 0)
        return;
    const QRect screenArea = screen() ? screen()->availableGeometry() : QRect(0, 0, width() + missing, height());
    const int frame = frameGeometry().width() - width();
    const int grown = std::min(width() + missing, screenArea.width() - frame);
    if (grown <= width())
        return;
    resize(grown, height());
    // Moved as little as needed to show the whole of its width.
    const QRect frameRect = frameGeometry();
    const int left = std::clamp(frameRect.left(), screenArea.left(), std::max(screenArea.left(), screenArea.right() + 1 - frameRect.width()));
    if (left != frameRect.left())
        move(left, y());
}

void TfrmVorlix::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmVorlix::closeEvent(QCloseEvent* event)
{
    // The store is still being filled: stop the run and close once it has returned.
    if (search_->ProgressDlg()) {
        search_->Cancel();
        closeAfterSearch_ = true;
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TfrmVorlix::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TfrmVorlix::Activate()
{
    // A request that arrives after a signal closed the window must not bring it back.
    if (closed_)
        return;
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

bool TfrmVorlix::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+Tab leaves a control that keeps Tab for itself; here it moves on as
    // Tab does, so that no control traps the keyboard.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        auto* w = qobject_cast<QWidget*>(watched);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (mods & Qt::ControlModifier)
            && !(mods & Qt::AltModifier) && w && w->window() == this) {
            focusNextPrevChild(key->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
            return true;
        }
    }
    if (event->type() == QEvent::ToolTip && !hintsShown_) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == this)
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- search

myFFRecr TfrmVorlix::FillCriteria() const
{
    return vorlix::FillCriteria(criteria_->Inputs(), folderSide_->StartFolders());
}

bool TfrmVorlix::daysReadable()
{
    // A day that cannot be read is not replaced by another: no search with it.
    const QString problem = criteria_->CheckDays();
    if (problem.isEmpty())
        return true;
    statusBar()->showMessage(problem);
    return false;
}

void TfrmVorlix::suiButton1Click()
{
    if (!search_->Busy() && !daysReadable())
        return;
    if (!search_->Busy())
        criteria_->RecordHistory();
    const std::optional<std::string> searchTime = search_->Run();
    if (!searchTime)
        return;
    // The window was asked to close during the run: no outcome, no message.
    if (closeAfterSearch_) {
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    ShowResults(*searchTime);
    // Sizes, dates and attributes follow on threads of their own, started once
    // the list has its rows (those shown before are read on the spot).
    mfs_->FillFacts();
}

Tmfs& TfrmVorlix::NewStore()
{
    AdoptStore(std::make_unique<Tmfs>());
    mfs_->FactsRead = HitFactsRead::Later;
    if (criteria_->Inputs().documents)
        mfs_->DocumentCache = textCache();
    return *mfs_;
}

void TfrmVorlix::AdoptStore(std::unique_ptr<Tmfs> store)
{
    ResultListModel* model = resultList_->ResultModel();
    model->SetItemCount(0);
    model->SetStore(nullptr);
    mfs_ = std::move(store);
    model->SetStore(mfs_.get());
}

void TfrmVorlix::ShowResults(const std::string& searchTime)
{
    // The time is in seconds, with the locale's decimal separator.
    showOutcome(
        SearchSummary(mfs_->TotalFolders, mfs_->TotalFiles, searchTime, static_cast<int64_t>(mfs_->Skipped().Count())));
}

void TfrmVorlix::showOutcome(const std::string& summary)
{
    searchSide_->setCaption(ShownText(summary));
    skippedReport_->Update();
    updateRefineItem();
    ResultListModel* model = resultList_->ResultModel();
    model->SetItemCount(mfs_->Count());
    // A search that a cancel cut short says how far it came, instead of "Keine Treffer" too.
    const bool cutShort = search_->LastSearchCutShort();
    if (cutShort)
        statusBar()->showMessage(SearchCommand::CancelledText(mfs_->Count()));
    if (model->rowCount() == 0) {
        model->SetColumnCaption(0, QString::fromStdString(HitCountCaption(0)));
        MsgInfo(cutShort ? SearchCommand::CancelledText(0) : QStringLiteral("Keine Treffer"));
        return;
    }
    // No narrowing of "Im Ordner" for a horizontal scroll bar: the stretched
    // column already fits the room beside the vertical one.
    resultList_->setFocus();
}

void TfrmVorlix::ToolButton1Click()
{
    resultList_->ResultModel()->SetItemCount(0);
    if (mfs_)
        mfs_->Clear();
    skippedReport_->IncompleteItem()->hide();
    updateRefineItem();
}

} // namespace vorlix
