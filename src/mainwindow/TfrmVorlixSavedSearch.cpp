// Saved searches in the main window: the menu items, saving and opening, and a
// saved search named on the command line or handed over by a later start.
#include <utility>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>

#include "dialogs/MessageDialogs.h"
#include "dialogs/SavedSearchDialog.h"
#include "mainwindow/FolderSide.h"
#include "mainwindow/SavedSearchInputs.h"
#include "mainwindow/TextBytes.h"
#include "mainwindow/TfrmVorlix.h"
#include "mainwindow/WidgetHelpers.h"
#include "search/SavedSearch.h"

namespace vorlix {

namespace {

// Another search, a dialog or a job on files has the window: asked again after this.
constexpr int kRetryMs = 250;

} // namespace

void TfrmVorlix::buildSavedSearchItems(QMenu* menu)
{
    openSearchItem_ = MenuItem(menu, "iOpenSearch", QStringLiteral("Suche öffnen…"));
    openSearchItem_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    openSearchItem_->setStatusTip(QStringLiteral("Eine gespeicherte Suche in das Fenster holen und ausführen"));
    saveSearchItem_ = MenuItem(menu, "iSaveSearch", QStringLiteral("Suche speichern…"));
    saveSearchItem_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    saveSearchItem_->setStatusTip(QStringLiteral("Die Suchkriterien und Ordner in einer Datei aufheben"));
    menu->addSeparator();
    connect(openSearchItem_, &QAction::triggered, this, &TfrmVorlix::iOpenSearchClick);
    connect(saveSearchItem_, &QAction::triggered, this, &TfrmVorlix::iSaveSearchClick);
}

QString TfrmVorlix::savedSearchFolder() const
{
    // Falls back to the home folder until a search has been saved or opened in this run.
    return savedSearchFolder_.isEmpty() ? QDir::homePath() : savedSearchFolder_;
}

void TfrmVorlix::iSaveSearchClick()
{
    // Checked before the dialog, so nothing is saved while a ticked day field shows no day.
    if (!daysReadable())
        return;
    const std::optional<QString> name = AskSavedSearchFile(this, SavedSearchDialogMode::Save, savedSearchFolder());
    if (!name)
        return;
    std::string error;
    // The chosen name is converted with QFile::encodeName into local file-name bytes. The criteria
    // are read from the controls at the moment of saving.
    if (!SaveSearchFile(QFile::encodeName(*name).toStdString(), FillCriteria(), error)) {
        MsgDialog(ShownText(error), mkError, mbOK);
        return;
    }
    // The folder is remembered only after a successful save; a failed save keeps the previous one.
    savedSearchFolder_ = QFileInfo(*name).absolutePath();
    statusBar()->showMessage(QStringLiteral("Suche gespeichert in: ") + *name);
}

void TfrmVorlix::iOpenSearchClick()
{
    const std::optional<QString> name = AskSavedSearchFile(this, SavedSearchDialogMode::Open, savedSearchFolder());
    if (!name)
        return;
    // Here the folder is remembered before opening, so even a file that then fails to load sets
    // it.
    savedSearchFolder_ = QFileInfo(*name).absolutePath();
    OpenSavedSearch(QFile::encodeName(*name).toStdString());
}

bool TfrmVorlix::OpenSavedSearch(const std::string& path)
{
    // Read whole before anything is shown: a broken file changes nothing.
    std::string error;
    const std::optional<myFFRecr> saved = LoadSearchFile(path, error);
    if (!saved) {
        MsgDialog(QStringLiteral("Die gespeicherte Suche kann nicht geöffnet werden.\n\n") + ShownText(error), mkError, mbOK);
        return false;
    }
    criteria_->SetInputs(CriteriaInputsOf(*saved, criteria_->Inputs()));
    criteria_->ShowPrompts();
    folderSide_->ShowStartFolders(saved->Folders);
    // Compares the saved record with what the controls now produce, before the search runs.
    // Non-empty text names what the window could not show as saved and is appended to the status
    // note.
    const std::string adjusted = ShownDifferently(*saved, FillCriteria());
    // The note is written after the search returns, so it follows whatever the search left in the
    // status bar.
    suiButton1Click();
    QString note = QStringLiteral("Gespeicherte Suche: ") + ShownText(path);
    if (!adjusted.empty())
        note += QStringLiteral(" – im Fenster angepasst: ") + ShownText(adjusted);
    statusBar()->showMessage(note);
    return true;
}

void TfrmVorlix::OpenSavedSearchWhenFree(const std::string& path)
{
    // A later request takes the place of one not yet opened.
    pendingSavedSearch_ = path;
    // The zero timer moves the opening out of the caller and into the event loop.
    QTimer::singleShot(0, this, &TfrmVorlix::openPendingSavedSearch);
}

void TfrmVorlix::openPendingSavedSearch()
{
    if (pendingSavedSearch_.empty() || closed_)
        return;
    // The window is disabled while a search runs, so !isEnabled() also covers a run. Retries
    // continue every kRetryMs until the window is free, is closed, or the pending path has been
    // taken.
    if (search_->Busy() || QApplication::activeModalWidget() || !isEnabled()) {
        QTimer::singleShot(kRetryMs, this, &TfrmVorlix::openPendingSavedSearch);
        return;
    }
    Activate();
    // The pending path is emptied before the open. A request that arrives during the open's own
    // search is then kept for the next round and not erased afterwards.
    OpenSavedSearch(std::exchange(pendingSavedSearch_, std::string()));
}

} // namespace vorlix
