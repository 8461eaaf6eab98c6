/*
 * Builds one file dialog for both saving and opening a saved search, with title, accept mode and
 * file mode chosen from the mode. The answer comes back through FileDialogAnswer, so
 * SavedSearchDialogHook can replace the user in tests.
 */
#include "dialogs/SavedSearchDialog.h"

#include <QFileDialog>

#include "dialogs/FileDialogAnswer.h"

namespace vorlix {

SavedSearchDialogHookFn SavedSearchDialogHook;

std::optional<QString> AskSavedSearchFile(QWidget* parent, SavedSearchDialogMode mode, const QString& folder)
{
    const bool save = mode == SavedSearchDialogMode::Save;
    QFileDialog dialog(parent, save ? QStringLiteral("Suche speichern") : QStringLiteral("Suche öffnen"), folder,
                       QStringLiteral("Gespeicherte Suchen (*.vorlix-suche)"));
    dialog.setObjectName(QStringLiteral("SavedSearchDialog"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // ExistingFile makes Open refuse a name that does not exist; AnyFile lets Save name a new
    // file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Only saving gets the default suffix, since an opened file must already exist under its own
    // name.
    if (save)
        dialog.setDefaultSuffix(QStringLiteral("vorlix-suche"));
    return FileDialogAnswer(dialog, SavedSearchDialogHook);
}

} // namespace vorlix
