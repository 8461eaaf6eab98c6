#pragma once
#include <functional>
#include <optional>

#include <QString>

class QFileDialog;
class QWidget;

namespace vorlix {

enum class SavedSearchDialogMode { Save, Open };

// Asks for the file of a saved search, filtered to "*.vorlix-suche" and starting
// in folder. Saving adds ".vorlix-suche" to a name typed without an ending and
// asks before a file is replaced; opening takes only an existing file. Nothing
// when the user cancels.
std::optional<QString> AskSavedSearchFile(QWidget* parent, SavedSearchDialogMode mode, const QString& folder);

// For tests only: receives the dialog fully built instead of its being shown;
// what the hook leaves in it (accepted or not, the selected file) is the answer.
using SavedSearchDialogHookFn = std::function<void(QFileDialog& dialog)>;
extern SavedSearchDialogHookFn SavedSearchDialogHook;

} // namespace vorlix
