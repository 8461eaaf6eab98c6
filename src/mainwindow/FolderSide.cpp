/*
 * Builds the folder column from two roll-up panels: a check list of mount points and a folder
 * tree. While the drive panel is rolled up, the tree's selection is the start of the search; while
 * it is open, the ticked list items are. Each item keeps its exact path bytes in Qt::UserRole. A
 * saved search's folder that is no mount point is added with kAddedRole and removed the next time
 * folders are shown. Rolling the drive panel enables or disables the tree, and
 * SearchCaptionChanged reports the new caption.
 */
#include "mainwindow/FolderSide.h"

#include <QFile>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "mainwindow/CheckList.h"
#include "mainwindow/RollUpPanel.h"
#include "mainwindow/ShellFolderTree.h"
#include "mainwindow/WidgetHelpers.h"
#include "platform/FolderListing.h"
#include "platform/MountPoints.h"

namespace vorlix {

namespace {

constexpr int kDesignWidth = 182;
// Sizes the open drive panel: 5 rows give 5 × 22 + 40 = 150.
constexpr int kDriveRowHeight = 22;
// Marks a folder of a saved search in the drive list that is no mount point.
constexpr int kAddedRole = Qt::UserRole + 1;

QString FolderText(const std::string& path)
{
    // Maps the path's local-encoding bytes to shown text.
    return QFile::decodeName(QByteArray::fromStdString(path));
}

} // namespace

FolderSide::FolderSide(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pnl1"));
    setMinimumWidth(kDesignWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    drivePanel_ = new RollUpPanel(QStringLiteral("Mehrere Laufwerke"), true, this);
    drivePanel_->setObjectName(QStringLiteral("suiPanel5"));
    driveList_ = new CheckList(drivePanel_->body());
    driveList_->setObjectName(QStringLiteral("suiCheckGroup2"));
    driveList_->setAccessibleName(QStringLiteral("Mehrere Laufwerke"));
    driveList_->setFrameShape(QFrame::NoFrame);
    auto* drives = new QVBoxLayout(drivePanel_->body());
    drives->setContentsMargins(0, 0, 0, 0);
    drives->addWidget(driveList_);
    layout->addWidget(drivePanel_);

    treePanel_ = new RollUpPanel(QStringLiteral("Normale Ordner-Auswahl"), false, this);
    treePanel_->setObjectName(QStringLiteral("suiPanel6"));
    folderTree_ = new ShellFolderTree(treePanel_->body());
    folderTree_->setObjectName(QStringLiteral("JamShellTree1"));
    folderTree_->setAccessibleName(QStringLiteral("Normale Ordner-Auswahl"));
    SetHint(folderTree_, QStringLiteral("Die normale Auswahl für die Suche"));
    auto* tree = new QVBoxLayout(treePanel_->body());
    tree->setContentsMargins(0, 0, 0, 0);
    tree->addWidget(folderTree_);
    layout->addWidget(treePanel_, 1);

    connect(drivePanel_, &RollUpPanel::OnRolled, this, &FolderSide::suiPanel5Rolled);
    connect(folderTree_, &ShellFolderTree::OnChange, this, &FolderSide::JamShellTree1Change);
    connect(folderTree_, &ShellFolderTree::HitsDropped, this, &FolderSide::FilesDropped);
}

std::vector<std::string> FolderSide::StartFolders() const
{
    std::vector<std::string> folders;
    if (drivePanel_->isRolled()) {
        // No selection in the tree counts as nothing chosen, as in drive mode.
        const std::string folder = folderTree_->SelectedFolder();
        if (!folder.empty())
            folders.push_back(folder);
    } else {
        // The path from the mount table kept with the item, not from the shown text.
        for (int i = 0; i < driveList_->count(); ++i) {
            const QListWidgetItem* item = driveList_->item(i);
            if (item->checkState() == Qt::Checked)
                folders.push_back(item->data(Qt::UserRole).toByteArray().toStdString());
        }
    }
    // Nothing chosen searches from the root.
    if (folders.empty())
        folders.push_back("/");
    return folders;
}

QString FolderSide::folderCaption() const
{
    return QStringLiteral("Dateien suchen: ") + FolderText(folderTree_->SelectedFolder());
}

void FolderSide::FillDriveList()
{
    driveList_->clear();
    for (const std::string& mount : MountPoints())
        driveList_->AddCheckItem(QLatin1Char(' ') + FolderText(mount), QByteArray::fromStdString(mount));
    drivePanel_->setOpenHeight(kDriveRowHeight * driveList_->count() + 40);
    // Rolled up, so the tree is the default choice after filling.
    drivePanel_->setRolled(true);
}

void FolderSide::ShowStartFolders(const std::vector<std::string>& folders)
{
    // Items added for a previous search are dropped and all items unticked before the new folders
    // are shown.
    removeAddedFolders();
    for (int i = 0; i < driveList_->count(); ++i)
        driveList_->item(i)->setCheckState(Qt::Unchecked);
    // None is the root, as a search without a choice.
    const std::string single = folders.empty() ? std::string("/") : folders.size() == 1 ? folders.front() : std::string();
    // Tree mode only for one existing folder that the tree accepts. A missing or unselectable
    // single folder falls through to a ticked list item.
    if (!single.empty() && IsExistingFolder(single) && SetSelectedFolder(single)) {
        drivePanel_->setRolled(true);
        return;
    }
    for (const std::string& folder : folders)
        tickFolder(folder);
    drivePanel_->setOpenHeight(kDriveRowHeight * driveList_->count() + 40);
    drivePanel_->setRolled(false);
}

void FolderSide::tickFolder(const std::string& folder)
{
    for (int i = 0; i < driveList_->count(); ++i) {
        QListWidgetItem* item = driveList_->item(i);
        // Matched on the exact stored bytes; only the first match is ticked.
        if (item->data(Qt::UserRole).toByteArray().toStdString() == folder) {
            item->setCheckState(Qt::Checked);
            return;
        }
    }
    QListWidgetItem* item = driveList_->AddCheckItem(QLatin1Char(' ') + FolderText(folder), QByteArray::fromStdString(folder));
    item->setData(kAddedRole, true);
    item->setCheckState(Qt::Checked);
}

void FolderSide::removeAddedFolders()
{
    // Walks backwards so that takeItem does not shift the rows not yet visited; the taken item is
    // deleted here.
    for (int i = driveList_->count() - 1; i >= 0; --i)
        if (driveList_->item(i)->data(kAddedRole).toBool())
            delete driveList_->takeItem(i);
    drivePanel_->setOpenHeight(kDriveRowHeight * driveList_->count() + 40);
}

QList<QWidget*> FolderSide::TabOrder() const
{
    return {drivePanel_->rollButton(), driveList_, folderTree_};
}

std::string FolderSide::SelectedFolder() const
{
    return folderTree_->SelectedFolder();
}

bool FolderSide::SetSelectedFolder(const std::string& path)
{
    return folderTree_->SetSelectedFolder(path);
}

int FolderSide::TreeWidth() const
{
    return folderTree_->width();
}

void FolderSide::SetTreeWidth(int width)
{
    // Only the width changes; the tree keeps its height.
    folderTree_->resize(width, folderTree_->height());
}

bool FolderSide::ExpandOnSelected() const
{
    return folderTree_->ExpandOnSelected();
}

void FolderSide::SetExpandOnSelected(bool on)
{
    folderTree_->SetExpandOnSelected(on);
}

bool FolderSide::ShowFiles() const
{
    return folderTree_->ShowFiles();
}

void FolderSide::SetShowFiles(bool on)
{
    folderTree_->SetShowFiles(on);
}

void FolderSide::suiPanel5Rolled(RollUpPanel* panel)
{
    // The tree counts only while the drive panel is rolled up, so it is disabled while the list is
    // open.
    treePanel_->setEnabled(panel->isRolled());
    treePanel_->setCaption(panel->isRolled() ? QStringLiteral("Normale Ordner-Auswahl") : QStringLiteral("Deaktiviert"));
    emit SearchCaptionChanged(panel->isRolled() ? folderCaption() : QStringLiteral("Dateien suchen : Mehrere Laufwerke"));
}

void FolderSide::JamShellTree1Change()
{
    emit SearchCaptionChanged(folderCaption());
}

} // namespace vorlix
