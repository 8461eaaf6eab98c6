#pragma once
#include <functional>
#include <string>
#include <vector>

#include <QString>

class QWidget;

namespace vorlix {

class DesktopServices;

// Deletes files to the trash, one after the other, with the progress window
// "Dateien entfernen" and its cancel button once a run takes longer than a moment.
class FileRemoval {
public:
    FileRemoval(const DesktopServices& desktop, QWidget* owner, int progressDelayMs);

    // Goes on past a file that fails; onError then receives one text naming the
    // first failure. True only when the run was not cancelled, nothing failed and
    // none of the files exists any more.
    bool Run(const std::vector<std::string>& paths, const std::function<void(const QString&)>& onError);

private:
    const DesktopServices& desktop_;
    QWidget* owner_;
    int progressDelayMs_;
};

} // namespace vorlix
