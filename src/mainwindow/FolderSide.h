#pragma once
#include <string>
#include <vector>

#include <QWidget>

namespace vorlix {

class CheckList;
class RollUpPanel;
class ShellFolderTree;

// The left side of the window: where a search starts. Either the folder of the
// tree, or, with the drive panel open, every ticked mount point.
class FolderSide : public QWidget {
    Q_OBJECT
public:
    explicit FolderSide(QWidget* parent);

    // The start folders of a search in their order; none chosen gives "/".
    std::vector<std::string> StartFolders() const;
    // Lists the mount points and rolls the drive panel up (at the first showing).
    void FillDriveList();
    // Makes these the start folders of the next search. One folder that exists is
    // selected in the tree. Several, or one the tree cannot select, are ticked in the
    // drive list, which shows them all: the ones that are no mount points join it
    // until the next start or the next call. The list keeps its own order.
    void ShowStartFolders(const std::vector<std::string>& folders);

    std::string SelectedFolder() const;
    bool SetSelectedFolder(const std::string& path);
    int TreeWidth() const;
    void SetTreeWidth(int width);
    bool ExpandOnSelected() const;
    void SetExpandOnSelected(bool on);
    bool ShowFiles() const;
    // The controls in the order Tab visits them.
    QList<QWidget*> TabOrder() const;
    void SetShowFiles(bool on);

signals:
    // The caption of the search side for the choice now in force.
    void SearchCaptionChanged(const QString& caption);
    // Selected hits of the result list were dropped on this folder of the tree.
    void FilesDropped(const std::string& folder);

public slots:
    void suiPanel5Rolled(vorlix::RollUpPanel* panel);
    void JamShellTree1Change();

private:
    QString folderCaption() const;
    void removeAddedFolders();
    void tickFolder(const std::string& folder);

    RollUpPanel* drivePanel_ = nullptr;
    CheckList* driveList_ = nullptr;
    RollUpPanel* treePanel_ = nullptr;
    ShellFolderTree* folderTree_ = nullptr;
};

} // namespace vorlix
