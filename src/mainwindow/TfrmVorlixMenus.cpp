// The main window's menu bar and its handlers.
#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QUrl>

#include "mainwindow/FolderMenuEntry.h"
#include "content/TextCache.h"
#include "dialogs/MessageDialogs.h"
#include "mainwindow/FolderSide.h"
#include "mainwindow/JobProgressWindow.h"
#include "mainwindow/JobRunner.h"
#include "mainwindow/TAboutBox.h"
#include "mainwindow/TfrmVorlix.h"
#include "mainwindow/WidgetHelpers.h"

namespace vorlix {

// Builds the three menus of the menu bar and connects their items; the object names are set here
// because other code finds the widgets by them. Only the hints item starts checked, which matches
// the default of hintsShown_; the other check items start unchecked here.
void TfrmVorlix::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* program = bar->addMenu(QStringLiteral("Programm"));
    program->setObjectName(QStringLiteral("iProgramm"));
    // The open and save items come first in the program menu, followed by their own separator.
    buildSavedSearchItems(program);
    folderMenuEntryItem_ = MenuItem(program, "iExplorer", QStringLiteral("In Explorer Menü einbinden"));
    folderMenuEntryItem_->setCheckable(true);
    folderMenuEntryItem_->setStatusTip(QStringLiteral("Vorlix im Kontextmenü der Ordner des Dateimanagers anbieten"));
    expandSelectedItem_ = MenuItem(program, "iExpand", QStringLiteral("Ordner erweitern, wenn selektiert "));
    expandSelectedItem_->setCheckable(true);
    expandSelectedItem_->setStatusTip(QStringLiteral("Den aktuellen Order erweitern"));
    treeShowsFilesItem_ = MenuItem(program, "iShowFiles", QStringLiteral("Ordner und Dateien anzeigen"));
    treeShowsFilesItem_->setCheckable(true);
    treeShowsFilesItem_->setStatusTip(QStringLiteral("Datein in der Ordneransicht anzeigen"));
    clearTextCacheItem_ = MenuItem(program, "iClearTextCache", QStringLiteral("Zwischenspeicher der Dokumenttexte leeren"));
    clearTextCacheItem_->setStatusTip(
        QStringLiteral("Den aufgehobenen Text der Dokumente und Archive entfernen; die nächste Suche entpackt sie neu"));
    // Besides adding the two items, this hooks the menu's aboutToShow, so the refine item's
    // enabled state is checked again each time the program menu opens.
    addRefineItems(program);
    program->addSeparator()->setObjectName(QStringLiteral("N3"));
    closeItem_ = MenuItem(program, "iClose", QStringLiteral("Beenden"));
    // The item only calls close(), so Alt+F4 from the menu takes the same path through closeEvent
    // as closing the window frame.
    closeItem_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));

    QMenu* view = bar->addMenu(QStringLiteral("Ansicht"));
    view->setObjectName(QStringLiteral("iAnsicht"));
    toggleFolderSideItem_ = MenuItem(view, "iShowExpl", QStringLiteral("Dateimanager ein/ausblenden"));
    toggleFolderSideItem_->setShortcut(QKeySequence(Qt::Key_F2));
    showHintsItem_ = MenuItem(view, "iShowHint", QStringLiteral("Hinweise am Mauszeiger"));
    showHintsItem_->setCheckable(true);
    // iShowHintClick copies the item's checked state into hintsShown_, so after the first click
    // the item decides the flag; this initial check only has to agree with the field's default.
    showHintsItem_->setChecked(true);

    QMenu* help = bar->addMenu(QStringLiteral("Hilfe"));
    help->setObjectName(QStringLiteral("iHelp"));
    aboutItem_ = MenuItem(help, "iInfo", QStringLiteral("Info vom Autor"));

    // The check items toggle by themselves; the handlers read the new state.
    connect(folderMenuEntryItem_, &QAction::triggered, this, &TfrmVorlix::iExplorerClick);
    connect(showHintsItem_, &QAction::triggered, this, &TfrmVorlix::iShowHintClick);
    connect(expandSelectedItem_, &QAction::triggered, this, &TfrmVorlix::iExpandClick);
    connect(treeShowsFilesItem_, &QAction::triggered, this, &TfrmVorlix::iShowFilesClick);
    connect(closeItem_, &QAction::triggered, this, &TfrmVorlix::iCloseClick);
    connect(toggleFolderSideItem_, &QAction::triggered, this, &TfrmVorlix::iShowExplClick);
    connect(aboutItem_, &QAction::triggered, this, &TfrmVorlix::iInfoClick);
    connect(clearTextCacheItem_, &QAction::triggered, this, &TfrmVorlix::iClearTextCacheClick);
}

// Creates the cache on first use, in its default folder. If Open fails, the object is dropped and
// null is returned, so every later call tries again. Callers must handle null; iRefineClick passes
// it straight into the store.
TextCache* TfrmVorlix::textCache()
{
    if (!textCache_) {
        textCache_ = std::make_unique<TextCache>(TextCache::DefaultFolder());
        if (!textCache_->Open()) {
            textCache_.reset(); // searched without one; the next search tries again
            return nullptr;
        }
    }
    return textCache_.get();
}

void TfrmVorlix::iClearTextCacheClick()
{
    // Asking for the cache here can create and open it. If that fails, there is nothing to clear,
    // and the status bar says so.
    TextCache* cache = textCache();
    if (!cache) {
        statusBar()->showMessage(QStringLiteral("Es gibt keinen Zwischenspeicher der Dokumenttexte."));
        return;
    }
    // A single runner is made on first use and kept for the window's lifetime, so later clears
    // reuse it.
    if (!cacheRunner_)
        cacheRunner_ = std::make_unique<JobRunner>();
    // Many entries take a moment: the window goes on meanwhile.
    JobProgressWindow progress(this, *cacheRunner_, QStringLiteral("Zwischenspeicher leeren"),
                               QStringLiteral("ClearCacheProgress"), 700);
    bool cleared = false;
    Job job;
    // The lambdas capture cleared, cache and progress by reference. Because cleared is read right
    // after Run, the code relies on Run having finished the Work by then.
    job.Work = [&](JobSnapshot&) { cleared = cache->Clear(); };
    job.Show = [&](JobSnapshot&) {
        return progress.Update(QStringLiteral("Der Zwischenspeicher der Dokumenttexte wird geleert …"), 0, 0);
    };
    cacheRunner_->Run(job);
    progress.Close();
    // cleared starts false, so a Work that never sets it leads to the warning, which names the
    // cache folder.
    if (cleared)
        statusBar()->showMessage(QStringLiteral("Der Zwischenspeicher der Dokumenttexte ist leer."));
    else
        MsgDialog(QStringLiteral("Einige Einträge des Zwischenspeichers der Dokumenttexte konnten nicht entfernt werden:\n")
                      + QString::fromStdString(cache->Folder()),
                  mkWarning, mbOK);
}

void TfrmVorlix::iCloseClick()
{
    close();
}

void TfrmVorlix::iExplorerClick()
{
    // Failures are not reported; the next start shows whether the entry exists.
    if (folderMenuEntryItem_->isChecked())
        FolderMenuEntry::Install(programPath_);
    else
        FolderMenuEntry::Remove();
}

void TfrmVorlix::iExpandClick()
{
    folderSide_->SetExpandOnSelected(expandSelectedItem_->isChecked());
}

void TfrmVorlix::iShowFilesClick()
{
    folderSide_->SetShowFiles(treeShowsFilesItem_->isChecked());
}

void TfrmVorlix::iShowExplClick()
{
    // Shows the side if it is hidden and hides it otherwise. FormResize then runs with the new
    // visibility, as it would after a real resize.
    folderSide_->setVisible(folderSide_->isHidden());
    FormResize();
}

void TfrmVorlix::iShowHintClick()
{
    // Only the flag changes here; HintsShown() reports it to whatever shows the hints.
    hintsShown_ = showHintsItem_->isChecked();
}

void TfrmVorlix::iInfoClick()
{
    // Only a result of 4 from the about box opens kVorlixWebAddress with the desktop's default
    // handler. Any other result just closes the box.
    if (ShowAboutBox(windowTitle(), this) == 4)
        QDesktopServices::openUrl(QUrl(QString::fromLatin1(kVorlixWebAddress)));
}

} // namespace vorlix
