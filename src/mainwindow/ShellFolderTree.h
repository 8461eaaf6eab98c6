#pragma once
#include <string>

#include <QTreeView>

class QFileSystemModel;
class QTimer;

namespace vorlix {

// The folder tree of the left side: the file system from "/" down, folders only
// unless files are switched on, hidden folders included.
class ShellFolderTree : public QTreeView {
    Q_OBJECT
public:
    explicit ShellFolderTree(QWidget* parent = nullptr);

    // Path of the selected folder (of its folder when a file is selected), as the
    // file system spells it; empty when nothing is selected.
    std::string SelectedFolder() const;
    // Selects an existing folder. Its parents are listed in the background, so the
    // selection is made again and scrolled to as their listings arrive.
    bool SetSelectedFolder(const std::string& path);

    bool ShowFiles() const { return showFiles_; }
    void SetShowFiles(bool on);
    bool ExpandOnSelected() const { return expandOnSelected_; }
    void SetExpandOnSelected(bool on) { expandOnSelected_ = on; }

    QFileSystemModel* fileModel() const { return model_; }

    // As the tree view's, but across only as far as the start of the item's name.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    // The folder of the tree item at pos (viewport coordinates); empty where there
    // is none or the item is a file.
    std::string FolderAt(const QPoint& pos) const;

signals:
    void OnChange();
    // Selected hits of the result list were dropped on folder.
    void HitsDropped(const std::string& folder);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // Only a drag of the result list's hits is taken, and only onto a folder.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void directoryLoaded(const QString& dir);
    void applyFilter();
    void reveal();
    void JamShellTree1DragOver(QDragMoveEvent* event);
    void JamShellTree1DragDrop(QDropEvent* event);

    QFileSystemModel* model_ = nullptr;
    bool showFiles_ = false;
    bool expandOnSelected_ = false;
    QString pending_; // folder still being revealed while its parents load
    QStringList pendingParents_;
    QTimer* pendingTimer_ = nullptr;
    QTimer* revealTimer_ = nullptr;
};

} // namespace vorlix
