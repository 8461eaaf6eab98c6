#pragma once
#include <functional>
#include <optional>

#include <QString>

class QFileDialog;
class QWidget;

namespace vorlix {

// Asks where to save a list of paths: starts in the user's home folder (a user
// cannot write to "/"), adds ".txt" to a name without extension, and asks before
// an existing file is replaced. Nothing when the user cancels.
std::optional<QString> AskSaveListName(QWidget* parent, const QString& title);

// For tests only: receives the save dialog fully built instead of its being shown;
// what the hook leaves in it (accepted or not, the selected file) is the answer.
using SaveListDialogHookFn = std::function<void(QFileDialog& dialog)>;
extern SaveListDialogHookFn SaveListDialogHook;

} // namespace vorlix
