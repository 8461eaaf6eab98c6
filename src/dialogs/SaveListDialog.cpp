#include "dialogs/SaveListDialog.h"

#include <QDir>
#include <QFileDialog>

namespace vorlix {

SaveListDialogHookFn SaveListDialogHook;

std::optional<QString> AskSaveListName(QWidget* parent, const QString& title)
{
    QFileDialog dialog(parent, title, QDir::homePath(), QStringLiteral("Text files (*.txt)"));
    dialog.setObjectName(QStringLiteral("SaveListDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (SaveListDialogHook)
        SaveListDialogHook(dialog);
    else
        dialog.exec();
    if (dialog.result() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace vorlix
