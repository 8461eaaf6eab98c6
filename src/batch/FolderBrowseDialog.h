#pragma once
#include <QDialog>
#include <QString>

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace vorlix {

// Chooses one folder: a folder tree, an edit box for the path, and a button that
// makes a new folder in the chosen one.
class FolderBrowseDialog : public QDialog {
    Q_OBJECT
public:
    FolderBrowseDialog(const QString& title, const QString& statusText, QWidget* parent = nullptr);

    // The folder shown first (when it exists).
    void SetFolder(const QString& folder);
    // The folder of the edit box when the dialog was confirmed.
    QString Folder() const;

    // Texts of the new-folder button and of its question.
    static QString NewFolderCaption() { return QStringLiteral("Neuen Ordner erstellen..."); }
    static QString NewFolderPrompt() { return QStringLiteral("Ordner erstellen in"); }

private:
    void newFolder();
    void treeChanged();

    QLabel* status_ = nullptr;
    QTreeView* tree_ = nullptr;
    QFileSystemModel* model_ = nullptr;
    QLineEdit* path_ = nullptr;
    QPushButton* newFolder_ = nullptr;
    QString shownFolder_; // selected again as the listings of its parents arrive
};

} // namespace vorlix
