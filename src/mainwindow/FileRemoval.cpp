#include "mainwindow/FileRemoval.h"

#include <algorithm>


#include "common/ErrorText.h"
#include "desktop/DesktopServices.h"
#include "dialogs/MessageDialogs.h"
#include "mainwindow/JobProgressWindow.h"
#include "mainwindow/JobRunner.h"
#include "mainwindow/TextBytes.h"
#include "platform/FileDetails.h"

namespace vorlix {

namespace {

// The question names this many files in its text; the whole list is in its details.
constexpr size_t kListedInText = 10;

QString ErrorText(int error)
{
    return QString::fromStdString(FileErrorText(error));
}

QString FailureText(const std::string& path, const QString& reason, int moreFailures)
{
    QString text = QStringLiteral("Die Datei \"") + ShownText(path) + QStringLiteral("\" konnte nicht entfernt werden: ")
        + reason;
    if (moreFailures > 0)
        text += QStringLiteral("\n(und ") + QString::number(moreFailures) + QStringLiteral(" weitere Dateien)");
    return text;
}

QString RefusalLine(const RefusedFile& entry)
{
    return ShownText(entry.path) + QStringLiteral(": ") + TrashRefusalText(entry.why);
}

bool AskDeleteForGood(const std::vector<RefusedFile>& refused)
{
    const size_t n = refused.size();
    QString text = n == 1 ? QStringLiteral("Diese Datei kann nicht in den Papierkorb: endgültig löschen?")
                          : QStringLiteral("Diese %1 Dateien können nicht in den Papierkorb: endgültig löschen?").arg(n);
    text += QStringLiteral("\n");
    for (size_t i = 0; i < n && i < kListedInText; ++i)
        text += QStringLiteral("\n") + RefusalLine(refused[i]);
    QString details;
    if (n > kListedInText) {
        text += QStringLiteral("\n… und %1 weitere (siehe Details)").arg(n - kListedInText);
        for (const RefusedFile& entry : refused)
            details += RefusalLine(entry) + QStringLiteral("\n");
    }
    return MsgConfirmDefaultNo(text, details);
}

} // namespace

QString TrashRefusalText(const TrashResult& result)
{
    switch (result.Refusal) {
    case TrashRefusal::None:
    case TrashRefusal::Gone: return QString();
    case TrashRefusal::NoTrash: return QStringLiteral("kein nutzbarer Papierkorb auf diesem Dateisystem");
    default: return ErrorText(result.Error);
    }
}

void FileRemoval::Failures::Add(const std::string& path, const QString& reason)
{
    if (count++ == 0) {
        first = path;
        firstReason = reason;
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

bool FileRemoval::moveToTrash(const std::vector<std::string>& paths, std::vector<RefusedFile>& refused)
{
    JobProgressWindow progress(owner_, *runner_, QStringLiteral("Dateien entfernen"),
                               QStringLiteral("FileRemovalProgress"), progressDelayMs_);
    size_t done = 0;
    Job job;
    job.Work = [&](JobSnapshot& snapshot) {
        for (; done < paths.size() && !snapshot.Cancel; ++done) {
            snapshot.Count = done;
            if (const TrashResult r = desktop_.MoveToTrash(paths[done]); !r.Taken())
                refused.push_back({paths[done], r});
        }
    };
    job.Show = [&](JobSnapshot& snapshot) {
        return progress.Update(QStringLiteral("Dateien werden in den Papierkorb verschoben …"),
                               snapshot.Count.load(), paths.size());
    };
    runner_->Run(job);
    progress.Close();
    return done == paths.size();
}

void FileRemoval::deleteForGood(const std::vector<RefusedFile>& refused, Failures& failures) const
{
    std::vector<std::pair<const RefusedFile*, int>> errors;
    Job job;
    job.Work = [&](JobSnapshot&) {
        for (const RefusedFile& entry : refused)
            if (const int error = desktop_.DeleteForGood(entry.path))
                errors.emplace_back(&entry, error);
    };
    job.Show = [](JobSnapshot&) { return false; };
    runner_->Run(job);
    for (const auto& [entry, error] : errors)
        failures.Add(entry->path, ErrorText(error));
}

RemovalOutcome FileRemoval::Run(const std::vector<std::string>& paths, const std::function<void(const QString&)>& onError)
{
    std::vector<RefusedFile> refused;
    const bool completed = moveToTrash(paths, refused);
    Failures failures;
    RemovalOutcome outcome;
    if (!completed) {
        // A cancel asks nothing more: what the trash refused so far stays.
        for (const RefusedFile& entry : refused)
            failures.Add(entry.path, TrashRefusalText(entry.why));
    } else if (!refused.empty()) {
        if (AskDeleteForGood(refused))
            deleteForGood(refused, failures);
        else
            outcome.Kept = static_cast<int>(refused.size());
    }
    if (failures.count > 0 && onError)
        onError(FailureText(failures.first, failures.firstReason, failures.count - 1));
    if (!completed || failures.count > 0 || outcome.Kept > 0)
        return outcome;
    Job check;
    check.Work = [&paths, &outcome](JobSnapshot&) {
        outcome.AllGone = std::none_of(paths.begin(), paths.end(), [](const std::string& path) { return PathExists(path); });
    };
    check.Show = [](JobSnapshot&) { return false; };
    runner_->Run(check);
    return outcome;
}

} // namespace vorlix
