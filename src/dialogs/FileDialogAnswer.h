#pragma once
#include <functional>
#include <optional>

#include <QFileDialog>
#include <QString>

namespace vorlix {

// Shows a built file dialog, or hands it to a test's hook instead, and gives the
// first file chosen; nothing when the user cancelled.
inline std::optional<QString> FileDialogAnswer(QFileDialog& dialog, const std::function<void(QFileDialog&)>& hook)
{
    if (hook)
        hook(dialog);
    else
        dialog.exec();
    if (dialog.result() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace vorlix
