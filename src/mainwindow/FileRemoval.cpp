#include "mainwindow/FileRemoval.h"

#include <cstring>

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>

#include "desktop/DesktopServices.h"
#include "mainwindow/TextBytes.h"
#include "platform/FileDetails.h"

namespace vorlix {

namespace {

// Events are handled this often during a run: often enough for the cancel
// button, rarely enough to cost nothing per file.
constexpr int kUpdateMs = 40;

QString FailureText(const std::string& path, int error, int moreFailures)
{
    QString text = QStringLiteral("Die Datei \"") + ShownText(path) + QStringLiteral("\" konnte nicht entfernt werden: ")
        + QString::fromLocal8Bit(std::strerror(error));
    if (moreFailures > 0)
        text += QStringLiteral("\n(und ") + QString::number(moreFailures) + QStringLiteral(" weitere Dateien)");
    return text;
}

} // namespace

FileRemoval::FileRemoval(const DesktopServices& desktop, QWidget* owner, int progressDelayMs)
    : desktop_(desktop)
    , owner_(owner)
    , progressDelayMs_(progressDelayMs)
{
}

bool FileRemoval::Run(const std::vector<std::string>& paths, const std::function<void(const QString&)>& onError)
{
    const int total = static_cast<int>(paths.size());
    QProgressDialog progress(QStringLiteral("Dateien werden in den Papierkorb verschoben …"),
                             QStringLiteral("Abbrechen"), 0, total, owner_);
    progress.setObjectName(QStringLiteral("FileRemovalProgress"));
    progress.setWindowTitle(QStringLiteral("Dateien entfernen"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(progressDelayMs_);
    progress.setAutoClose(false);
    progress.setAutoReset(false);

    QElapsedTimer sinceUpdate;
    sinceUpdate.start();
    std::string firstFailure;
    int firstError = 0;
    int failures = 0;
    bool cancelled = false;
    for (int i = 0; i < total; ++i) {
        if (i == 0 || sinceUpdate.elapsed() >= kUpdateMs) {
            progress.setValue(i);
            if (progress.isVisible())
                QCoreApplication::processEvents();
            sinceUpdate.restart();
            if (progress.wasCanceled()) {
                cancelled = true;
                break;
            }
        }
        const std::string& path = paths[static_cast<size_t>(i)];
        if (const int err = desktop_.RemoveFile(path)) {
            if (failures++ == 0) {
                firstFailure = path;
                firstError = err;
            }
        }
    }
    progress.setValue(total);
    progress.close();
    if (failures > 0 && onError)
        onError(FailureText(firstFailure, firstError, failures - 1));
    if (cancelled || failures > 0)
        return false;
    for (const std::string& path : paths)
        if (PathExists(path))
            return false;
    return true;
}

} // namespace vorlix
