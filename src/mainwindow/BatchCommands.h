#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "batch/NameRules.h"
#include "platform/FileTime.h"

class QStatusBar;
class QToolBar;
class QToolButton;
class QWidget;

namespace vorlix {

struct ExistingFiles;
struct FileOutcome;
class JobRunner;
class JobSnapshot;
class ResultListView;
class Tmfs;

// The tool bar's batch buttons on the selected hits: case of the names, extension,
// copy into folders, time stamps (Tag 0 to 3). A button opens the batch dialog on
// its panel; the operation the dialog names then runs here on the selected hits.
// Also the copy of hits dropped on the folder tree.
class BatchCommands : public QObject {
    Q_OBJECT
public:
    // store: the window's result store at the time of the call.
    BatchCommands(QToolBar& toolBar, ResultListView& list, std::function<Tmfs*()> store, QStatusBar& statusBar,
                  QWidget& window);
    ~BatchCommands() override;

    // How long a copy job runs before its progress window shows.
    void SetProgressDelay(int ms) { progressDelayMs_ = ms; }

    static QString NothingSelectedMessage() { return QStringLiteral("Keine Datei markiert, also nichts zu tun!"); }
    static QString NotRenamedMessage() { return QStringLiteral("Die markierten Dateien konnten nicht umbenannt werden!"); }

public slots:
    // The handler of all four buttons; the sender's Tag names the operation.
    void tb5Click();
    void ChangeNameCase(vorlix::NameCase mode);
    void ChangeExtension(const std::string& extension);
    // After the question with the counts, files already in the target folders are
    // replaced or skipped as the user answers; the copies that failed are listed.
    void CopyToFolders(const std::string& target, bool withSubfolders);
    void TouchSelectedFiles(vorlix::FileTime time);
    // The selected hits dropped on a folder of the tree: copied into it. Files there
    // already are replaced or skipped as the user answers; any other name that is
    // taken gives the copy a new one.
    void CopyDroppedFiles(const std::string& folder);

private:
    // Runs work as a job whose progress show shows; false when the user cancelled it.
    bool runJob(const std::function<void(JobSnapshot&)>& work, const std::function<bool(JobSnapshot&)>& show);
    // The files the copies would replace, found as a job; false when cancelled.
    bool findExisting(const std::vector<std::string>& files, const std::vector<std::string>& folders,
                      ExistingFiles& existing);
    void runDialog(int tag);
    // Selection rule of the operations that change files: the rows that failed are
    // selected again, and one message says so.
    void markFailures(const std::vector<int>& rows, const std::vector<FileOutcome>& outcomes);
    // Renames the selected files and writes the new names into the store.
    void renameSelected(const std::function<std::vector<FileOutcome>(const std::vector<std::string>&)>& rename);

    ResultListView& list_;
    std::function<Tmfs*()> store_;
    QStatusBar& statusBar_;
    QWidget& window_;
    std::array<QToolButton*, 4> buttons_{};
    // Copies and what they need to know first run here, off the window's thread.
    std::unique_ptr<JobRunner> runner_;
    int progressDelayMs_ = 700;
};

} // namespace vorlix
