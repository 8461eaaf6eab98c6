#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "platform/Trash.h"

class QWidget;

namespace vorlix {

class DesktopServices;
class JobRunner;

struct RemovalOutcome {
    // Not cancelled, nothing failed or kept, and none of the files exists any more.
    bool AllGone = false;
    // Files the trash did not take and the user chose to keep.
    int Kept = 0;
};

// A file the trash did not take, and why.
struct RefusedFile {
    std::string path;
    TrashResult why;
};

// Moves files to the trash, one after the other as a job off the window's thread,
// with the progress window "Dateien entfernen" and its cancel button once a run
// takes longer than a moment.
// What the trash does not take is deleted for good only when the user says so to
// one question that lists those files with the reason; "Nein" is its default.
class FileRemoval {
public:
    FileRemoval(const DesktopServices& desktop, QWidget* owner, int progressDelayMs);
    ~FileRemoval();

    // Goes on past a file that fails; onError then receives one text naming the
    // first failure.
    RemovalOutcome Run(const std::vector<std::string>& paths, const std::function<void(const QString&)>& onError);

private:
    struct Failures {
        std::string first;
        QString firstReason;
        int count = 0;
        void Add(const std::string& path, const QString& reason);
    };

    // False when the user cancelled.
    bool moveToTrash(const std::vector<std::string>& paths, std::vector<RefusedFile>& refused);
    void deleteForGood(const std::vector<RefusedFile>& refused, Failures& failures) const;

    const DesktopServices& desktop_;
    QWidget* owner_;
    int progressDelayMs_;
    std::unique_ptr<JobRunner> runner_;
};

// Why the trash did not take a file, as the question lists it.
QString TrashRefusalText(const TrashResult& result);

} // namespace vorlix
