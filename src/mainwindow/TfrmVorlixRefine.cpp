// The main window's search within its hits, and the history of the criteria edits.
#include <QAction>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>

#include "mainwindow/TfrmVorlix.h"
#include "mainwindow/WidgetHelpers.h"
#include "search/SearchSummary.h"
#include "search/Tmfs.h"

namespace vorlix {

void TfrmVorlix::addRefineItems(QMenu* menu)
{
    refineItem_ = MenuItem(menu, "iRefine", QStringLiteral("In Ergebnissen suchen"));
    refineItem_->setStatusTip(
        QStringLiteral("Die Suchkriterien nur auf die Dateien der Liste anwenden, ohne die Ordner erneut zu durchsuchen"));
    clearHistoryItem_ = MenuItem(menu, "iClearHistory", QStringLiteral("Verlauf löschen"));
    clearHistoryItem_->setStatusTip(QStringLiteral("Die zuletzt gesuchten Namen und Texte der Eingabefelder vergessen"));
    connect(refineItem_, &QAction::triggered, this, &TfrmVorlix::iRefineClick);
    connect(clearHistoryItem_, &QAction::triggered, this, &TfrmVorlix::iClearHistoryClick);
    connect(menu, &QMenu::aboutToShow, this, &TfrmVorlix::updateRefineItem);
    // Run once at build time so the item is already correct before the menu first opens; with no
    // hits yet, it starts disabled.
    updateRefineItem();
}

void TfrmVorlix::updateRefineItem()
{
    // The null check lets this be called before addRefineItems has run. Short-circuiting means
    // search_ is dereferenced only once the store has hits.
    if (refineItem_)
        refineItem_->setEnabled(mfs_ && mfs_->Count() > 0 && !search_->Busy());
}

void TfrmVorlix::iRefineClick()
{
    // The same conditions are checked again because a shortcut or a stale menu state can reach
    // this handler. daysReadable reports its own failure in the status bar.
    if (!mfs_ || mfs_->Count() == 0 || search_->Busy() || !daysReadable())
        return;
    criteria_->RecordHistory();
    // The cache is attached only for document searches and may be null when it cannot be opened.
    if (criteria_->Inputs().documents)
        mfs_->DocumentCache = textCache();
    // The count is taken before TakeRefined replaces the hits; for example, 120 before and 15
    // after go into the summary.
    const int before = mfs_->Count();
    refineItem_->setEnabled(false);
    std::optional<RefineRun> run = search_->Refine(*mfs_);
    updateRefineItem();
    if (!run)
        return;
    // The window was asked to close during the run: no outcome, no message.
    if (closeAfterSearch_) {
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    // A run without hits means it was cancelled; the store and rows stay as they were.
    if (!run->hits) {
        statusBar()->showMessage(QStringLiteral("Suche in den Ergebnissen abgebrochen, die Liste ist unverändert."));
        return;
    }
    mfs_->TakeRefined(std::move(*run->hits));
    showOutcome(RefineSummary(before, run->time, static_cast<int64_t>(mfs_->Skipped().Count())));
}

void TfrmVorlix::iClearHistoryClick()
{
    criteria_->ClearHistory();
    statusBar()->showMessage(QStringLiteral("Der Verlauf der Eingabefelder ist gelöscht."));
}

} // namespace vorlix
