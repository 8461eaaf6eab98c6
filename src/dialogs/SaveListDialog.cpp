/*
 * Builds a save dialog for a list of paths and returns its chosen file through FileDialogAnswer,
 * so that SaveListDialogHook can stand in for the user in tests.
 */
#include "dialogs/SaveListDialog.h"

#include <QDir>
#include <QFileDialog>

#include "dialogs/FileDialogAnswer.h"

namespace vorlix {

SaveListDialogHookFn SaveListDialogHook;

std::optional<QString> AskSaveListName(QWidget* parent, const QString& title)
{
    QFileDialog dialog(parent, title, QDir::homePath(), QStringLiteral("Textdateien (*.txt)"));
    dialog.setObjectName(QStringLiteral("SaveListDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The suffix is appended only to a name typed without an extension.
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    return FileDialogAnswer(dialog, SaveListDialogHook);
}

} // namespace vorlix
