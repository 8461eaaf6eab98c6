/*
 * Carries out the batch operations of the tool bar on the hits selected in the result list:
 * changing name case and extension, setting file times, and copying into many folders or into one
 * dropped folder. A button's tag picks the operation panel of TForm2, and the dialog's result
 * chooses which member runs. Renames and time changes run directly and re-select the rows that
 * failed. Copies run as jobs on the JobRunner in three steps: find the target folders, find files
 * that would be replaced, then copy. CopyProgress draws each step's progress, CopyWatch feeds the
 * copy step's snapshot, and ShowCopyReport lists what went wrong at the end.
 */
#include "mainwindow/BatchCommands.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "batch/BatchOperations.h"
#include "batch/TForm2.h"
#include "common/Formatting.h"
#include "dialogs/MessageDialogs.h"
#include "mainwindow/JobProgressWindow.h"
#include "mainwindow/JobRunner.h"
#include "mainwindow/ResultListView.h"
#include "mainwindow/SelectedHits.h"
#include "mainwindow/SkippedList.h"
#include "mainwindow/TextBytes.h"
#include "mainwindow/WidgetHelpers.h"
#include "search/Tmfs.h"

namespace vorlix {

namespace {

// Goes through the signed 64-bit formatter; counts here are sizes and byte totals, far below the
// point where the cast would change sign.
QString Grouped(uint64_t n)
{
    return QString::fromStdString(Int64ToGroupedStr(static_cast<int64_t>(n)));
}

// The number of copy operations is the product of the two counts: 3 files into 4 folders asks
// about 12 copies.
QString CopyQuestion(size_t files, size_t folders)
{
    return QStringLiteral("Es werden ") + Grouped(files) + QStringLiteral(" Dateien\n\n") + QStringLiteral("in ")
        + Grouped(folders) + QStringLiteral(" Ordner kopiert!\n\n") + Grouped(files * folders)
        + QStringLiteral(" Kopiervorgänge sind durchzuführen.\n\n")
        + QStringLiteral("Soll diese Aktion wirklich durchgeführt werden?");
}

// The question names the first files in its text; the whole list is in its details.
constexpr size_t kNamedInQuestion = 10;

// The first kNamedInQuestion paths go into the text. details is filled only when there are more,
// and then with every path. With 25 existing files the text names 10 and adds "… und 15 weitere",
// while details lists all 25. details is appended to, so the caller passes it empty.
QString ExistingQuestion(const ExistingFiles& existing, bool oneFolder, QString& details)
{
    const size_t count = existing.Count();
    const QString where = oneFolder ? QStringLiteral("im Zielordner") : QStringLiteral("in den Zielordnern");
    QString text = count == 1 ? QStringLiteral("1 Datei gibt es %1 schon:\n").arg(where)
                              : QStringLiteral("%1 Dateien gibt es %2 schon:\n").arg(Grouped(count), where);
    size_t named = 0;
    for (const std::string& path : existing.Paths) {
        if (named++ < kNamedInQuestion)
            text += QStringLiteral("\n") + ShownText(path);
        if (count > kNamedInQuestion)
            details += ShownText(path) + QStringLiteral("\n");
    }
    if (count > kNamedInQuestion)
        text += QStringLiteral("\n… und %1 weitere (siehe Details)").arg(Grouped(count - kNamedInQuestion));
    return text
        + (count == 1 ? QStringLiteral("\n\nSoll sie durch die Kopie ersetzt werden?")
                      : QStringLiteral("\n\nSollen sie durch die Kopien ersetzt werden?"));
}

// Asks once what becomes of the files a copy would replace: Yes, No and Cancel of
// the message dialog under the names of the choice; nothing when the user cancelled.
std::optional<bool> AskReplaceExisting(const ExistingFiles& existing, bool oneFolder)
{
    QString details;
    TMsgBox box(MsgTitle(mkConfirmation), ExistingQuestion(existing, oneFolder, details), mkConfirmation,
                mbYes | mbNo | mbCancel, QApplication::activeWindow());
    box.ButtonFor(mbYes)->setText(QStringLiteral("Ersetzen"));
    box.ButtonFor(mbNo)->setText(QStringLiteral("Überspringen"));
    box.ButtonFor(mbCancel)->setText(QStringLiteral("Abbrechen"));
    if (!details.isEmpty())
        box.setDetailedText(details);
    // Enter keeps the user's files; Escape copies nothing.
    box.setDefaultButton(qobject_cast<QPushButton*>(box.ButtonFor(mbNo)));
    box.SetEscapeAnswer(mbCancel);
    const uint16_t answer = ShowMsgBox(box);
    // Yes means replace and No means skip; any other answer, including the Escape answer mapped to
    // Cancel, gives nullopt.
    if (answer == mrYes || answer == mrNo)
        return answer == mrYes;
    return std::nullopt;
}

// Asks about the files the copies would replace, when there are any; false when
// the user cancelled.
bool DecideAboutExisting(ExistingFiles& existing, bool oneFolder)
{
    // With nothing that would be replaced, no question is asked and existing.Replace keeps its
    // value.
    if (existing.Count() == 0)
        return true;
    const std::optional<bool> replace = AskReplaceExisting(existing, oneFolder);
    if (!replace)
        return false;
    // The answer travels inside existing, which the copy routines receive later.
    existing.Replace = *replace;
    return true;
}

// What a copy run did apart from the plain copies: a cancel, copies that failed,
// copies under a new name.
struct CopyReport {
    QString cancelled; // the sentence of a cancel, empty without one
    // References into the run's result vectors: a report is built as a temporary inside the call
    // and must not outlive the run.
    const std::vector<CopyFailure>& failures;
    const std::vector<RenamedCopy>& renamed;
};

QString CountOf(size_t n, const char* one, const char* many)
{
    // Example: n = 1 gives the singular text, and n = 3 fills %1 in the plural text, giving "3
    // Kopien …".
    return n == 1 ? QString::fromUtf8(one) : QString::fromUtf8(many).arg(Grouped(n));
}

// One list after the run of what failed, with the reason, and of the copies that
// got a name of their own; a cancel alone is said in a message. False when there
// was nothing to say.
bool ShowCopyReport(const CopyReport& report, QWidget& window)
{
    const size_t failed = report.failures.size();
    const size_t rows = failed + report.renamed.size();
    // With no rows there is no list; a cancel is then the only thing left to say, and it is said
    // as a plain message.
    if (rows == 0) {
        if (report.cancelled.isEmpty())
            return false;
        MsgInfo(report.cancelled);
        return true;
    }
    // The list hands out string_views, so the reason texts of the renamed copies must be stored
    // somewhere that lives until the dialog closes; this local vector lives until after exec
    // returns.
    std::vector<std::string> reasons;
    reasons.reserve(report.renamed.size());
    for (const RenamedCopy& copy : report.renamed)
        reasons.push_back("Kopie von " + copy.Source + ": der Name war im Ziel schon vergeben");
    // Failures come first, then renamed copies. With 2 failures and 3 renames, row 1 reads
    // failures[1] and row 3 reads renamed[1].
    PathReasons list{rows,
                     [&report, failed](size_t row) -> std::string_view {
                         return row < failed ? report.failures[row].Path : report.renamed[row - failed].Dest;
                     },
                     [&report, &reasons, failed](size_t row) -> std::string_view {
                         return row < failed ? report.failures[row].Reason : reasons[row - failed];
                     }};
    QStringList parts;
    if (failed > 0)
        parts << CountOf(failed, "1 Kopie konnte nicht erstellt werden", "%1 Kopien konnten nicht erstellt werden");
    if (!report.renamed.empty())
        parts << CountOf(report.renamed.size(), "1 Kopie bekam einen neuen Namen", "%1 Kopien bekamen einen neuen Namen");
    // Example heading: "2 Kopien konnten nicht erstellt werden; 1 Kopie bekam einen neuen Namen:",
    // with the cancel sentence on a line above it when there was one.
    QString heading = parts.join(QStringLiteral("; ")) + QStringLiteral(":");
    if (!report.cancelled.isEmpty())
        heading = report.cancelled + QStringLiteral("\n") + heading;
    // Any failure makes the dialog about copies that were not made; otherwise it is only about
    // renamed copies.
    const PathReasonTexts texts = failed > 0
        ? PathReasonTexts{QStringLiteral("Nicht kopiert"), heading, QStringLiteral("Nicht erstellte Kopien")}
        : PathReasonTexts{QStringLiteral("Kopien unter neuem Namen"), heading, QStringLiteral("Kopien unter neuem Namen")};
    SkippedList dialog(std::move(list), texts, &window);
    if (failed > 0)
        QApplication::beep();
    dialog.exec();
    return true;
}

// The progress of a copy job: the copies and bytes done, or what is being done
// before the copies, in the window of file jobs; the source under way in the
// status bar.
class CopyProgress {
public:
    CopyProgress(QWidget& window, JobRunner& runner, int showAfterMs, size_t copies, QStatusBar* statusBar,
                 QString before = {})
        : window_(&window, runner, QStringLiteral("Dateien kopieren"), QStringLiteral("CopyProgress"), showAfterMs)
        , copies_(copies)
        , statusBar_(statusBar)
        , before_(std::move(before))
    {
    }

    // The job's Show: true once the modal window is up.
    bool Show(JobSnapshot& snapshot)
    {
        // The status bar shows the source only when the snapshot hands out a new item; otherwise
        // the last message stays.
        if (statusBar_)
            if (const std::optional<std::string> source = snapshot.TakeItem())
                statusBar_->showMessage(ShownText(*source));
        // In a step before the copies, a fixed text is shown with 0 of 0, since the number of
        // steps is not known.
        if (!before_.isEmpty())
            return window_.Update(before_, 0, 0);
        // Count holds the zero-based index of the copy under way, so the text adds one: index 4 of
        // 12 reads "Kopiervorgang 5 von 12".
        const uint64_t index = snapshot.Count.load();
        return window_.Update(QStringLiteral("Kopiervorgang %1 von %2\n%3 Bytes kopiert")
                                  .arg(Grouped(index + 1), Grouped(copies_), Grouped(snapshot.Bytes.load())),
                              index, copies_);
    }

private:
    JobProgressWindow window_;
    size_t copies_;
    QStatusBar* statusBar_;
    QString before_;
};

// Fills the snapshot from a copy run on the job's thread: the copy under way, its
// source, the bytes so far; the run stops before its next copy once cancelled.
class CopyWatch {
public:
    explicit CopyWatch(JobSnapshot& snapshot)
        : snapshot_(snapshot)
    {
    }
    CopyObserver Observer()
    {
        CopyObserver observer;
        // The lambdas capture this, so the CopyWatch must outlive the run that calls them; both
        // work lambdas keep it on the stack around that call.
        observer.BeforeCopy = [this](const std::string& source, size_t index) {
            snapshot_.SetItem(source);
            snapshot_.Count = index;
            // Remembers the total so far as a base, so the per-copy byte count can be added to it.
            // With 1000 bytes before a copy, a report of 300 for that copy makes the total 1300.
            bytesBefore_ = snapshot_.Bytes.load();
            // Returning false tells the run not to start this copy.
            return !snapshot_.Cancel.load();
        };
        observer.Bytes = [this](uint64_t bytes) { snapshot_.Bytes = bytesBefore_ + bytes; };
        // The run gets the cancel flag itself, so it can see a cancel without going through the
        // callbacks.
        observer.Cancel = &snapshot_.Cancel;
        return observer;
    }

private:
    JobSnapshot& snapshot_;
    uint64_t bytesBefore_ = 0;
};

} // namespace

BatchCommands::~BatchCommands() = default;

// The QObject is parented to the window, so the window deletes it. The tool buttons are parented
// to the tool bar.
BatchCommands::BatchCommands(QToolBar& toolBar, ResultListView& list, std::function<Tmfs*()> store,
                             QStatusBar& statusBar, QWidget& window)
    : QObject(&window)
    , list_(list)
    , store_(std::move(store))
    , statusBar_(statusBar)
    , window_(window)
    , runner_(std::make_unique<JobRunner>())
{
    const struct {
        const char* name;
        const char* caption;
        const char* hint;
    } kButtons[] = {
        {"ToolButton3", "Schreibweise", "Schreibweise der markierten Dateien ändern"},
        {"tb5", "Erweiterung", "Erweiterung wie .php  der markierten Dateien ändern"},
        {"ToolButton4", "Kopieren", "Markierte Dateien in mehrere Ordner kopieren"},
        {"ToolButton6", "Datum", "Dateidatum der markierten Dateien einheitlich ändern"},
    };
    // A button's tag is its index in kButtons; tb5Click passes that tag to TForm2 as OperationTag.
    // buttons_ is indexed the same way.
    int tag = 0;
    for (const auto& b : kButtons) {
        auto* button = new QToolButton(&toolBar);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setText(QString::fromUtf8(b.caption));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setProperty(kTagProperty, tag);
        SetHint(button, QString::fromUtf8(b.hint));
        toolBar.addWidget(button);
        connect(button, &QToolButton::clicked, this, &BatchCommands::tb5Click);
        buttons_[static_cast<size_t>(tag++)] = button;
    }
}

void BatchCommands::tb5Click()
{
    // sender() is null when the slot is called directly rather than by a signal; tag 0 is used
    // then.
    const QObject* button = sender();
    runDialog(button ? button->property(kTagProperty).toInt() : 0);
}

void BatchCommands::runDialog(int tag)
{
    // Every operation needs at least one selected row; without one, the user gets a message and
    // the dialog does not open.
    if (list_.FirstSelectedRow() < 0) {
        MsgInfo(NothingSelectedMessage());
        return;
    }
    int result = 0;
    std::string extension;
    std::string folder;
    QDateTime chosen;
    {
        TForm2 dialog(&window_);
        dialog.OperationTag = tag;
        result = dialog.exec();
        extension = TypedBytes(dialog.ExtensionText());
        // The folder is turned into the local file-name encoding that QFile uses for paths.
        folder = QFile::encodeName(dialog.FolderText()).toStdString();
        chosen = dialog.ChosenTime();
    }
    switch (result) {
    case mrNewExtension: ChangeExtension(extension); break;
    case mrLowerCase:
    case mrUpperCase:
    // The three case results are the ones NameCaseOf maps, which is why its result is dereferenced
    // here.
    case mrFirstUpper: ChangeNameCase(*NameCaseOf(result)); break;
    case mrCopyFlat: CopyToFolders(folder, false); break;
    case mrCopyRecursive: CopyToFolders(folder, true); break;
    case mrFileDate: TouchSelectedFiles(UnixToFileTime(chosen.toSecsSinceEpoch(), 0)); break;
    // Any other result, such as closing the dialog, does nothing.
    default: break;
    }
}

// rows and outcomes are parallel by index. Only the rows whose outcome is a failure are selected,
// and with no failures the selection stays empty.
void BatchCommands::markFailures(const std::vector<int>& rows, const std::vector<FileOutcome>& outcomes)
{
    std::vector<int> failed;
    for (size_t i = 0; i < outcomes.size(); ++i)
        if (outcomes[i].Failure())
            failed.push_back(rows[i]);
    list_.SelectRows(failed);
    // Repaints the viewport so the new selection shows at once.
    list_.viewport()->update();
    if (!failed.empty())
        MsgInfo(NotRenamedMessage());
}

void BatchCommands::renameSelected(const std::function<std::vector<FileOutcome>(const std::vector<std::string>&)>& rename)
{
    Tmfs* store = store_();
    // With no result store there are no hits to work on, so nothing happens.
    if (!store)
        return;
    const SelectedHits hits = GetSelectedFileList(list_, *store);
    // Clears the selection before the rename, so that markFailures can select only the rows that
    // failed.
    list_.clearSelection();
    const std::vector<FileOutcome> outcomes = rename(hits.Paths);
    // Paths[i] and SelectedIndexes[i] describe the same hit. Only renames that succeeded change
    // the stored name, so the store keeps matching the disk.
    for (size_t i = 0; i < outcomes.size(); ++i)
        if (outcomes[i].Result == FileOutcome::Done)
            store->SetFileName(hits.SelectedIndexes[i], outcomes[i].NewName);
    markFailures(hits.SelectedIndexes, outcomes);
}

void BatchCommands::ChangeNameCase(NameCase mode)
{
    renameSelected([mode](const std::vector<std::string>& paths) {
        return vorlix::ChangeNameCase(paths, mode);
    });
}

void BatchCommands::ChangeExtension(const std::string& extension)
{
    renameSelected([&extension](const std::vector<std::string>& paths) {
        return vorlix::ChangeExtension(paths, extension);
    });
}

void BatchCommands::TouchSelectedFiles(FileTime time)
{
    Tmfs* store = store_();
    if (!store)
        return;
    const SelectedHits hits = GetSelectedFileList(list_, *store);
    list_.clearSelection();
    markFailures(hits.SelectedIndexes, vorlix::TouchSelectedFiles(hits.Paths, time));
}

// Whether the job was cancelled is read from the snapshot's Cancel flag once Run has returned.
bool BatchCommands::runJob(const std::function<void(JobSnapshot&)>& work, const std::function<bool(JobSnapshot&)>& show)
{
    runner_->Run({work, show});
    return !runner_->Snapshot().Cancel;
}

bool BatchCommands::findExisting(const std::vector<std::string>& files, const std::vector<std::string>& folders,
                                 ExistingFiles& existing)
{
    // Zero copies, no status bar and a fixed text: this step shows only "Vorhandene Dateien werden
    // gesucht …".
    CopyProgress progress(window_, *runner_, progressDelayMs_, 0, nullptr,
                          QStringLiteral("Vorhandene Dateien werden gesucht …"));
    return runJob([&](JobSnapshot& snapshot) { existing = FindExistingFiles(files, folders, &snapshot.Cancel); },
                  [&progress](JobSnapshot& snapshot) { return progress.Show(snapshot); });
}

void BatchCommands::CopyToFolders(const std::string& target, bool withSubfolders)
{
    Tmfs* store = store_();
    // Does nothing while another job still uses the runner.
    if (!store || runner_->Running())
        return;
    const SelectedHits hits = GetSelectedFileList(list_, *store);
    std::vector<std::string> folders;
    {
        CopyProgress progress(window_, *runner_, progressDelayMs_, 0, nullptr,
                              QStringLiteral("Zielordner werden gesucht …"));
        if (!runJob([&](JobSnapshot& snapshot) { folders = TargetFolders(target, withSubfolders, &snapshot.Cancel); },
                    [&progress](JobSnapshot& snapshot) { return progress.Show(snapshot); }))
            return;
    }
    if (!MsgConfirm(CopyQuestion(hits.size(), folders.size())))
        return;
    ExistingFiles existing;
    // The singular wording of the question is used when there is exactly one target folder.
    if (!findExisting(hits.Paths, folders, existing) || !DecideAboutExisting(existing, folders.size() == 1))
        return;
    CopyRun run;
    // The total for the progress is files × folders, and the status bar shows each source as it is
    // copied.
    CopyProgress progress(window_, *runner_, progressDelayMs_, hits.size() * folders.size(), &statusBar_);
    runJob(
        [&](JobSnapshot& snapshot) {
            CopyWatch watch(snapshot);
            run = vorlix::CopyToFolders(hits.Paths, folders, existing, watch.Observer());
        },
        [&progress](JobSnapshot& snapshot) { return progress.Show(snapshot); });
    // A source that could not be opened is reported on its own, with the system's text for its
    // error code.
    if (!run.UnopenedSource.empty())
        MsgDialog(QStringLiteral("Datei %1 kann nicht geöffnet werden. %2")
                      .arg(ShownText(run.UnopenedSource), qt_error_string(run.SourceError)),
                  mkError, mbOK);
    // A cancel is described by how many copies were done out of the full product of files ×
    // folders.
    const QString cancelled = run.Cancelled
        ? CancelledJobText(run.Copied, hits.size() * folders.size(), QStringLiteral("kopiert"))
        : QString();
    ShowCopyReport({cancelled, run.Failures, run.Renamed}, window_);
}

void BatchCommands::CopyDroppedFiles(const std::string& folder)
{
    Tmfs* store = store_();
    // No target folder, no store or a job already running: nothing is copied.
    if (folder.empty() || !store || runner_->Running())
        return;
    const SelectedHits hits = GetSelectedFileList(list_, *store);
    // An empty selection ends the drop without any message.
    if (hits.empty())
        return;
    ExistingFiles existing;
    // A drop has exactly one target folder, so the question always uses the one-folder wording.
    if (!findExisting(hits.Paths, {folder}, existing) || !DecideAboutExisting(existing, true))
        return;
    DropCopy run;
    CopyProgress progress(window_, *runner_, progressDelayMs_, hits.size(), nullptr);
    runJob(
        [&](JobSnapshot& snapshot) {
            CopyWatch watch(snapshot);
            run = CopyIntoFolder(hits.Paths, folder, existing, watch.Observer());
        },
        [&progress](JobSnapshot& snapshot) { return progress.Show(snapshot); });
    const QString cancelled
        = run.Cancelled ? CancelledJobText(run.Copied, hits.size(), QStringLiteral("kopiert")) : QString();
    // When there was nothing to report, a plain count of the copies made is shown instead.
    if (!ShowCopyReport({cancelled, run.Failures, run.Renamed}, window_))
        MsgInfo(QString::number(run.Copied) + QStringLiteral(" Dateien kopiert"));
}

} // namespace vorlix
