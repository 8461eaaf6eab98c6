/*
 * Removes files in two passes, each a JobRunner job with a JobProgressWindow. moveToTrash sends
 * every path to the trash and collects each refusal together with the errno of RemovalRefusal. Run
 * then splits the refusals. Those that cannot leave their folder become failures at once; the rest
 * may be deleted for good after one question whose default is no. Stayed holds one slot per path;
 * RefusedFile::index lets the second pass clear the right slot. The report is assembled last: a
 * cancel note, then the failure list, then the count of kept files.
 */
#include "mainwindow/FileRemoval.h"

#include <algorithm>
#include <cerrno>

#include "common/ErrorText.h"
#include "common/Formatting.h"
#include "desktop/DesktopServices.h"
#include "dialogs/MessageDialogs.h"
#include "mainwindow/JobProgressWindow.h"
#include "mainwindow/JobRunner.h"
#include "mainwindow/TextBytes.h"

namespace vorlix {

namespace {

// A question or report names this many files in its text; the whole list is in its details.
constexpr size_t kListedInText = 10;

// The count with its digits grouped, as Int64ToGroupedStr writes it.
QString Grouped(size_t n)
{
    return QString::fromStdString(Int64ToGroupedStr(static_cast<int64_t>(n)));
}

// The path as ShownText renders it, then the reason.
QString Line(const std::string& path, const QString& reason)
{
    return ShownText(path) + QStringLiteral(": ") + reason;
}

// heading, then the first files with their reasons; the whole list goes to details
// when the text cannot hold it.
template <typename Items, typename LineOf>
QString ListedText(QString text, const Items& items, const LineOf& lineOf, QString& details)
{
    text += QStringLiteral("\n");
    for (size_t i = 0; i < items.size() && i < kListedInText; ++i)
        text += QStringLiteral("\n") + lineOf(items[i]);
    // Details are filled only when the list is too long. With 13 items, the text shows 10 lines
    // plus "… und 3 weitere", and details lists all 13.
    if (items.size() > kListedInText) {
        text += QStringLiteral("\n… und %1 weitere (siehe Details)").arg(Grouped(items.size() - kListedInText));
        for (const auto& item : items)
            details += lineOf(item) + QStringLiteral("\n");
    }
    return text;
}

bool AskDeleteForGood(const std::vector<const RefusedFile*>& refused)
{
    const size_t n = refused.size();
    const QString heading = n == 1
        ? QStringLiteral("Diese Datei kann nicht in den Papierkorb: endgültig löschen?")
        : QStringLiteral("Diese %1 Dateien können nicht in den Papierkorb: endgültig löschen?").arg(Grouped(n));
    QString details;
    const QString text = ListedText(heading, refused, [](const RefusedFile* f) {
        return Line(f->path, TrashRefusalText(f->why));
    }, details);
    return MsgConfirmDefaultNo(text, details);
}

QString KeptText(int kept)
{
    return kept == 1 ? QStringLiteral("1 Datei wurde nicht gelöscht.")
                     : Grouped(static_cast<size_t>(kept)) + QStringLiteral(" Dateien wurden nicht gelöscht.");
}

} // namespace

QString TrashRefusalText(const TrashResult& result)
{
    switch (result.Refusal) {
    case TrashRefusal::None:
    // A file that is already gone, or no refusal at all, gets no reason text.
    case TrashRefusal::Gone: return QString();
    case TrashRefusal::NoTrash: return QStringLiteral("kein nutzbarer Papierkorb auf diesem Dateisystem");
    // Any other refusal falls back to the errno carried in result.Error.
    default: return RemovalErrorText(result.Error);
    }
}

QString RemovalErrorText(int error)
{
    switch (error) {
    case EROFS: return QStringLiteral("der Ordner ist schreibgeschützt (Dateisystem nur zum Lesen eingehängt)");
    case EACCES: return QStringLiteral("keine Berechtigung, im Ordner etwas zu ändern");
    case EPERM: return QStringLiteral("der Ordner oder die Datei ist gegen Änderungen geschützt");
    default: return QString::fromStdString(FileErrorText(error));
    }
}

FileRemoval::FileRemoval(const DesktopServices& desktop, QWidget* owner, int progressDelayMs)
    : desktop_(desktop)
    , owner_(owner)
    , progressDelayMs_(progressDelayMs)
    , runner_(std::make_unique<JobRunner>())
{
}

FileRemoval::~FileRemoval() = default;

size_t FileRemoval::moveToTrash(const std::vector<std::string>& paths, std::vector<bool>& stayed,
                                std::vector<RefusedFile>& refused)
{
    JobProgressWindow progress(owner_, *runner_, QStringLiteral("Dateien entfernen"),
                               QStringLiteral("FileRemovalProgress"), progressDelayMs_);
    size_t done = 0;
    Job job;
    job.Work = [&](JobSnapshot& snapshot) {
        // done advances after each file and Count mirrors it, so the progress window shows
        // finished files. Once Cancel is set, the loop stops before the next file.
        for (; done < paths.size() && !snapshot.Cancel; snapshot.Count = ++done) {
            const TrashResult r = desktop_.MoveToTrash(paths[done]);
            if (r.Taken())
                stayed[done] = false;
            else
                refused.push_back({paths[done], r, RemovalRefusal(paths[done]), done});
        }
    };
    job.Show = [&](JobSnapshot& snapshot) {
        return progress.Update(QStringLiteral("Dateien werden in den Papierkorb verschoben …"),
                               snapshot.Count.load(), paths.size());
    };
    runner_->Run(job);
    progress.Close();
    return done;
}

size_t FileRemoval::deleteForGood(const std::vector<const RefusedFile*>& files, std::vector<bool>& stayed,
                                  std::vector<Failure>& failures)
{
    JobProgressWindow progress(owner_, *runner_, QStringLiteral("Dateien entfernen"),
                               QStringLiteral("FileRemovalProgress"), progressDelayMs_);
    size_t done = 0;
    Job job;
    job.Work = [&](JobSnapshot& snapshot) {
        for (; done < files.size() && !snapshot.Cancel; snapshot.Count = ++done) {
            // A nonzero return is the errno of the failed delete.
            if (const int error = desktop_.DeleteForGood(files[done]->path))
                failures.push_back({files[done]->path, RemovalErrorText(error)});
            else
                stayed[files[done]->index] = false;
        }
    };
    job.Show = [&](JobSnapshot& snapshot) {
        return progress.Update(QStringLiteral("Dateien werden endgültig gelöscht …"), snapshot.Count.load(),
                               files.size());
    };
    runner_->Run(job);
    progress.Close();
    return done;
}

RemovalOutcome FileRemoval::Run(const std::vector<std::string>& paths)
{
    RemovalOutcome outcome;
    outcome.Stayed.assign(paths.size(), true);
    std::vector<RefusedFile> refused;
    const size_t reached = moveToTrash(paths, outcome.Stayed, refused);
    std::vector<Failure> failures;
    std::vector<const RefusedFile*> deletable;
    // A nonzero unremovable goes straight to the report and is never offered for deleting.
    for (const RefusedFile& entry : refused) {
        if (entry.unremovable)
            failures.push_back({entry.path, RemovalErrorText(entry.unremovable)});
        else
            deletable.push_back(&entry);
    }
    QString cancelNote;
    if (reached < paths.size()) {
        // A cancel asks nothing more: what the trash refused so far stays.
        outcome.Cancelled = true;
        // Files moved equals files reached minus files refused. Example: 100 paths, cancelled
        // after 40 with 5 refused, gives 35 moved of 100.
        cancelNote = CancelledJobText(reached - refused.size(), paths.size(),
                                      QStringLiteral("in den Papierkorb verschoben"));
        // The pointers point into refused, which lives until Run returns.
        for (const RefusedFile* entry : deletable)
            failures.push_back({entry->path, TrashRefusalText(entry->why)});
    } else if (!deletable.empty()) {
        if (!AskDeleteForGood(deletable)) {
            // "Nein" keeps every offered file; they are counted, not listed.
            outcome.Kept = static_cast<int>(deletable.size());
        } else {
            const size_t failedBefore = failures.size();
            const size_t tried = deleteForGood(deletable, outcome.Stayed, failures);
            if (tried < deletable.size()) {
                outcome.Cancelled = true;
                // Only failures from this pass are subtracted, because failures already holds the
                // unremovable ones. Example: 8 offered, cancelled after 5 with 1 error, gives 4
                // deleted of 8.
                cancelNote = CancelledJobText(tried - (failures.size() - failedBefore), deletable.size(),
                                              QStringLiteral("endgültig gelöscht"));
            }
        }
    }
    // A cancel, a kept file or a failure leaves a slot true, so AllGone stays false.
    outcome.AllGone = std::none_of(outcome.Stayed.begin(), outcome.Stayed.end(), [](bool b) { return b; });
    if (!failures.empty()) {
        const QString heading = failures.size() == 1
            ? QStringLiteral("Diese Datei konnte nicht entfernt werden:")
            : QStringLiteral("Diese %1 Dateien konnten nicht entfernt werden:").arg(Grouped(failures.size()));
        outcome.Report = ListedText(heading, failures, [](const Failure& f) { return Line(f.path, f.reason); },
                                    outcome.ReportDetails);
    }
    if (outcome.Kept > 0)
        outcome.Report += (outcome.Report.isEmpty() ? QString() : QStringLiteral("\n\n")) + KeptText(outcome.Kept);
    // The cancel note goes before everything else, separated by a blank line.
    if (!cancelNote.isEmpty())
        outcome.Report = cancelNote + (outcome.Report.isEmpty() ? QString() : QStringLiteral("\n\n") + outcome.Report);
    return outcome;
}

} // namespace vorlix
