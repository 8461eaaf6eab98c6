/*
 * Lets the user pick one folder from a read-only tree that lists folders only, shows the chosen
 * path in an edit box, and can create a subfolder inside it. SetFolder stores the folder in
 * shownFolder_ and selects it once the model has its row. QFileSystemModel lists parents in the
 * background, so each directoryLoaded signal schedules another attempt to select shownFolder_.
 * treeChanged copies the current row into the edit box and stops these attempts once the user
 * picks another folder. Folder returns the edit box's text, so a typed path takes precedence over
 * the tree.
 */
#include "batch/FolderBrowseDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace vorlix {

FolderBrowseDialog::FolderBrowseDialog(const QString& title, const QString& statusText, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dcBrowseDialog1"));
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    status_ = new QLabel(statusText, this);
    status_->setObjectName(QStringLiteral("StatusText"));
    model_ = new QFileSystemModel(this);
    // Only folders, without "." and "..", so the tree never shows files.
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    model_->setReadOnly(true);
    // Rooting the model at "/" starts its background listing; rows exist only after their listing
    // arrives.
    model_->setRootPath(QStringLiteral("/"));
    tree_ = new QTreeView(this);
    tree_->setObjectName(QStringLiteral("FolderTree"));
    tree_->setModel(model_);
    // Column 0 holds the name; every other model column is hidden.
    for (int c = 1; c < model_->columnCount(); ++c)
        tree_->hideColumn(c);
    tree_->setHeaderHidden(true);
    tree_->setMinimumSize(320, 260);
    path_ = new QLineEdit(this);
    path_->setObjectName(QStringLiteral("FolderEdit"));
    path_->setAccessibleName(QStringLiteral("Ordner"));

    newFolder_ = new QPushButton(NewFolderCaption(), this);
    newFolder_->setObjectName(QStringLiteral("NewFolderButton"));
    // Not auto-default, so the new-folder button never becomes the button that Enter presses.
    newFolder_->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(newFolder_, QDialogButtonBox::ActionRole);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkButton"));
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("CancelButton"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addWidget(tree_, 1);
    layout->addWidget(path_);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(newFolder_, &QPushButton::clicked, this, &FolderBrowseDialog::newFolder);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, &FolderBrowseDialog::treeChanged);
    // The parents of the shown folder are listed in the background.
    // The parents of the shown folder are listed in the background; their rows
    // are sorted in shortly after a listing arrives.
    connect(model_, &QFileSystemModel::directoryLoaded, this, [this] {
        QTimer::singleShot(50, this, [this] {
            // An empty shownFolder_ means the user has picked another folder, so nothing is
            // selected again.
            if (shownFolder_.isEmpty())
                return;
            const QModelIndex index = model_->index(shownFolder_);
            if (!index.isValid())
                return;
            if (tree_->currentIndex() != index)
                tree_->setCurrentIndex(index);
            tree_->scrollTo(index);
        });
    });
    // The home folder is shown until a caller's SetFolder replaces it.
    SetFolder(QDir::homePath());
}

void FolderBrowseDialog::SetFolder(const QString& folder)
{
    // An empty path, a file or a missing path leaves the tree and the edit box as they were.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    // Stored absolute and cleaned, so it compares equal to model_->filePath in treeChanged; for
    // example, "docs/../tmp/" under /home/u becomes "/home/u/tmp".
    shownFolder_ = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QModelIndex index = model_->index(shownFolder_);
    // Before the model has listed the path's parents, the index is invalid; the directoryLoaded
    // handler selects it later.
    if (index.isValid()) {
        tree_->setCurrentIndex(index);
        tree_->scrollTo(index);
    }
    // Set after the selection, so the text as given overwrites the model path that treeChanged
    // wrote when setCurrentIndex moved the current row.
    path_->setText(folder);
}

QString FolderBrowseDialog::Folder() const
{
    return path_->text();
}

void FolderBrowseDialog::treeChanged()
{
    const QModelIndex current = tree_->currentIndex();
    if (!current.isValid())
        return;
    path_->setText(model_->filePath(current));
    // A folder the user picks ends the wait for the one shown first.
    if (model_->filePath(current) != shownFolder_)
        shownFolder_.clear();
}

void FolderBrowseDialog::newFolder()
{
    // The parent is the edit box's text, so a typed path counts; nothing happens unless it names
    // an existing folder.
    const QString parent = path_->text();
    if (!QFileInfo(parent).isDir())
        return;
    QInputDialog ask(this);
    ask.setWindowTitle(NewFolderCaption());
    ask.setLabelText(NewFolderPrompt() + QStringLiteral(" ") + parent);
    ask.setOkButtonText(QStringLiteral("OK"));
    ask.setCancelButtonText(QStringLiteral("Abbrechen"));
    // The text is read after exec; a cancelled question is dropped by the check below.
    const bool ok = ask.exec() == QDialog::Accepted;
    const QString name = ask.textValue();
    // One new folder inside the chosen one: no path separators.
    if (!ok || name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".")
        || name == QLatin1String(".."))
        return;
    QDir dir(parent);
    // When mkdir fails, for example because the name already exists, the shown folder stays
    // unchanged. On success the new folder is selected and written into the edit box.
    if (dir.mkdir(name))
        SetFolder(dir.filePath(name));
}

} // namespace vorlix
