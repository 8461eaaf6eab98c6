/*
 * A tree view over a QFileSystemModel rooted at "/" that shows only the name column.
 * SetSelectedFolder selects the folder at once and records it in pending_ and its parents in
 * pendingParents_, since the model lists parents in the background. Each listing of such a parent,
 * and each layout change while a folder is pending, restarts a 50 ms timer whose reveal selects
 * the folder again and scrolls to it. The wait ends when every parent has loaded, when something
 * else becomes current, or after 5 s. Drops are taken only for the result list's own hits onto a
 * folder, and then HitsDropped is emitted.
 */
#include "mainwindow/ShellFolderTree.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>

#include "mainwindow/ResultListView.h"

namespace vorlix {

ShellFolderTree::ShellFolderTree(QWidget* parent)
    : QTreeView(parent)
{
    model_ = new QFileSystemModel(this);
    model_->setReadOnly(true);
    model_->setNameFilters({QStringLiteral("*")});
    // With the "*" filter nothing is disabled; setting disables to false means entries that do not
    // match are hidden rather than greyed.
    model_->setNameFilterDisables(false);
    // The filter is set before the root path, so the first listing already uses it.
    applyFilter();
    model_->setRootPath(QStringLiteral("/"));
    setModel(model_);
    // Hides every column except the name.
    for (int c = 1; c < model_->columnCount(); ++c)
        hideColumn(c);
    setHeaderHidden(true);
    // Long names show whole, with a horizontal scroll bar, rather than cut short.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setTextElideMode(Qt::ElideNone);
    setFrameShape(QFrame::NoFrame);
    setIndentation(19);
    setUniformRowHeights(true);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    // No drag starts from the tree, yet drops still reach the handlers below.
    setAcceptDrops(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(model_, &QFileSystemModel::directoryLoaded, this, &ShellFolderTree::directoryLoaded);
    // Parents listed long ago send nothing; do not wait for them for ever.
    pendingTimer_ = new QTimer(this);
    pendingTimer_->setSingleShot(true);
    pendingTimer_->setInterval(5000);
    // The model sorts and inserts rows shortly after a listing arrives; reveal after that.
    revealTimer_ = new QTimer(this);
    revealTimer_->setSingleShot(true);
    revealTimer_->setInterval(50);
    connect(revealTimer_, &QTimer::timeout, this, &ShellFolderTree::reveal);
    connect(model_, &QAbstractItemModel::layoutChanged, this, [this] {
        if (!pending_.isEmpty())
            revealTimer_->start();
    });
    // After 5 s without finishing, the wait for the pending folder is dropped.
    connect(pendingTimer_, &QTimer::timeout, this, [this] {
        pending_.clear();
        pendingParents_.clear();
    });
}

void ShellFolderTree::applyFilter()
{
    // QDir::System would bring FIFOs, sockets, devices and dangling links in with
    // the folders; they belong to the files. Links to folders come with AllDirs.
    QDir::Filters f = QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden;
    // FIFOs, sockets, devices and dangling links come in only when files are shown.
    if (showFiles_)
        f |= QDir::Files | QDir::System;
    model_->setFilter(f);
}

void ShellFolderTree::SetShowFiles(bool on)
{
    if (on == showFiles_)
        return;
    showFiles_ = on;
    applyFilter();
}

std::string ShellFolderTree::SelectedFolder() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return {};
    QString path = model_->filePath(current);
    // When a file is selected, the path of its folder is returned.
    if (!model_->isDir(current))
        path = QFileInfo(path).path();
    return QFile::encodeName(path).toStdString();
}

bool ShellFolderTree::SetSelectedFolder(const std::string& path)
{
    // A relative path is resolved against the current directory and cleaned, so it matches the
    // model's spelling of paths.
    const QString clean = QDir::cleanPath(QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).absoluteFilePath());
    if (clean.isEmpty() || !QFileInfo(clean).isDir())
        return false;
    // index() builds the nodes of the path's parents at once; their listings follow.
    const QModelIndex index = model_->index(clean);
    if (!index.isValid())
        return false;
    pending_ = clean;
    pendingParents_.clear();
    // Example: "/home/u/docs" gives the parents "/home/u", "/home" and "/". The loop stops after
    // "/".
    for (QString p = clean; p != QLatin1String("/") && !p.isEmpty();) {
        p = QFileInfo(p).path();
        pendingParents_.append(p);
    }
    pendingTimer_->start();
    setCurrentIndex(index);
    scrollTo(index, QAbstractItemView::PositionAtCenter);
    return true;
}

void ShellFolderTree::directoryLoaded(const QString& dir)
{
    // cleanPath makes the listed folder's spelling match the stored parents. The timer is
    // restarted rather than revealing at once, so the model can insert rows first.
    if (!pending_.isEmpty() && pendingParents_.removeOne(QDir::cleanPath(dir)))
        revealTimer_->start();
}

void ShellFolderTree::reveal()
{
    if (pending_.isEmpty())
        return;
    const QModelIndex index = model_->index(pending_);
    if (index.isValid()) {
        // Setting the same index again is skipped, which avoids another currentChanged and
        // OnChange.
        if (currentIndex() != index)
            setCurrentIndex(index);
        scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
    // The last reveal still runs; only after all parents have loaded does the wait end.
    if (pendingParents_.isEmpty())
        pending_.clear();
}

void ShellFolderTree::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    if (current.isValid() && expandOnSelected_)
        expand(current);
    // A user's choice ends the wait for a folder selected by path.
    if (current.isValid() && !pending_.isEmpty() && model_->filePath(current) != pending_) {
        pending_.clear();
        pendingParents_.clear();
    }
    emit OnChange();
}

void ShellFolderTree::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // The column is as wide as the longest name shown; the view would centre it
    // and leave the start of the names out of sight.
    QScrollBar* bar = horizontalScrollBar();
    const int before = bar->value();
    QTreeView::scrollTo(index, hint);
    if (!index.isValid())
        return;
    // visualRect is in viewport coordinates, so adding the scroll value gives the name's start in
    // content coordinates.
    const int nameStart = visualRect(index).left() + bar->value();
    int value = before;
    // Example: with an indentation of 19, a viewport 300 wide, a previous value of 0 and a name
    // starting at 500, 500 is past 262, so the bar moves to 462.
    if (nameStart < value || nameStart > value + viewport()->width() - 2 * indentation())
        value = std::max(0, nameStart - 2 * indentation());
    bar->setValue(value);
}

std::string ShellFolderTree::FolderAt(const QPoint& pos) const
{
    const QModelIndex index = indexAt(pos);
    // A file under pos gives an empty result, so drops onto files are refused.
    if (!index.isValid() || !model_->isDir(index))
        return {};
    return QFile::encodeName(model_->filePath(index)).toStdString();
}

void ShellFolderTree::dragEnterEvent(QDragEnterEvent* event)
{
    if (ResultListView::IsOwnHitsDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ShellFolderTree::dragMoveEvent(QDragMoveEvent* event)
{
    JamShellTree1DragOver(event);
}

void ShellFolderTree::dropEvent(QDropEvent* event)
{
    JamShellTree1DragDrop(event);
}

void ShellFolderTree::JamShellTree1DragOver(QDragMoveEvent* event)
{
    // A drag is taken over a folder only, and always as a copy.
    if (ResultListView::IsOwnHitsDrag(event->mimeData()) && !FolderAt(event->position().toPoint()).empty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ShellFolderTree::JamShellTree1DragDrop(QDropEvent* event)
{
    const std::string folder = FolderAt(event->position().toPoint());
    // The checks are made again on drop, since the drop point may differ from the last move.
    if (!ResultListView::IsOwnHitsDrag(event->mimeData()) || folder.empty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit HitsDropped(folder);
}

} // namespace vorlix
