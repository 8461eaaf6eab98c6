#pragma once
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
    // Not cancelled, nothing failed or kept: none of the files is there any more.
    bool AllGone = false;
    bool Cancelled = false;
    // One per path given: whether its file is still there.
    std::vector<bool> Stayed;
    // Files the trash did not take and the user chose to keep.
    int Kept = 0;
    // What the window says of the run, once; empty when every file went. Details:
    // the whole list where the text names only the first files.
    QString Report;
    QString ReportDetails;
};

// A file the trash did not take, and why.
struct RefusedFile {
    std::string path;
    TrashResult why;
    // Why nothing can take it out of its folder (the errno of RemovalRefusal), 0
    // when deleting it for good may work.
    int unremovable = 0;
    size_t index = 0; // among the paths of the run
};

// Moves files to the trash, one after the other as a job off the window's thread,
// with the progress window "Dateien entfernen" and its cancel button once a run
// takes longer than a moment.
// What the trash does not take is deleted for good only when the user says so to
// one question that lists those files with the reason; "Nein" is its default.
// A file that cannot leave its folder at all (a read-only folder, no permission)
// is not offered for that: the report says why it stays.
class FileRemoval {
public:
    FileRemoval(const DesktopServices& desktop, QWidget* owner, int progressDelayMs);
    ~FileRemoval();

    // Goes on past a file that fails; the outcome's report names what stayed and why.
    RemovalOutcome Run(const std::vector<std::string>& paths);

private:
    struct Failure {
        std::string path;
        QString reason;
    };

    // The number of paths taken up before a cancel (all of them when none came).
    size_t moveToTrash(const std::vector<std::string>& paths, std::vector<bool>& stayed,
                       std::vector<RefusedFile>& refused);
    // The number of files taken up before a cancel.
    size_t deleteForGood(const std::vector<const RefusedFile*>& files, std::vector<bool>& stayed,
                         std::vector<Failure>& failures);

    const DesktopServices& desktop_;
    QWidget* owner_;
    int progressDelayMs_;
    std::unique_ptr<JobRunner> runner_;
};

// Why the trash did not take a file, as the question lists it.
QString TrashRefusalText(const TrashResult& result);
// Why a file cannot be removed: the folder's reasons in words of their own, else
// the error's text.
QString RemovalErrorText(int error);

} // namespace vorlix
