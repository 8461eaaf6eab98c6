/*
 * Runs one search at a time behind a progress dialog and a disabled window. inDialog refuses a
 * second start, sets the dialog up and restores the window through guards on every exit. Run
 * clears the list and walks a fresh store through runOn. Refine runs RefineHits over an existing
 * store through refineOn. Both hand their work to runJob. Progress calls on the walk's threads go
 * through progressStep into the runner's snapshot, and showProgress copies that snapshot into the
 * dialog's labels on the window's thread.
 */
#include "mainwindow/SearchCommand.h"

#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

#include "common/Formatting.h"
#include "common/THRTimer.h"
#include "mainwindow/TFormProgress.h"
#include "mainwindow/TextBytes.h"
#include "search/Tmfs.h"

namespace vorlix {

namespace {

// Content polls come on the threads that read; only tests listen to them, so
// every MiB is often enough.
constexpr int64_t kContentPollBytes = 1 << 20;

} // namespace

SearchCommand::SearchCommand(SearchHost& host, QObject* parent)
    : QObject(parent)
    , host_(host)
{
}

std::optional<std::string> SearchCommand::Run()
{
    // Stays empty when inDialog refuses because a search is already running.
    std::optional<std::string> searchTime;
    inDialog([&] {
        host_.ClearList();
        searchTime = runOn(host_.NewStore());
    });
    return searchTime;
}

std::optional<RefineRun> SearchCommand::Refine(const Tmfs& store)
{
    std::optional<RefineRun> run;
    inDialog([&] { run = refineOn(store); });
    return run;
}

bool SearchCommand::inDialog(const std::function<void()>& work)
{
    if (busy_)
        return false;
    busy_ = true;
    struct BusyGuard {
        bool& busy;
        ~BusyGuard() { busy = false; }
    } busyGuard{busy_};

    QWidget& window = host_.HostWindow();
    progressDlg_ = new TFormProgress(&window);
    // Runs also when an error leaves the run: the window must not stay disabled.
    struct DialogGuard {
        SearchCommand& command;
        QWidget& window;
        ~DialogGuard()
        {
            window.setEnabled(true);
            command.progressDlg_->hide();
            // Lets pending events, the hide included, be handled before the dialog is deleted.
            QCoreApplication::processEvents();
            delete command.progressDlg_;
            command.progressDlg_ = nullptr;
        }
    } dialogGuard{*this, window};

    window.setEnabled(false);
    // The dialog is a window of its own; disabling its owner must not reach it.
    progressDlg_->setEnabled(true);
    progressDlg_->show();
    // Each run connects to its own new dialog, and the connection ends when that dialog is
    // deleted.
    connect(progressDlg_, &TFormProgress::CancelRequested, this, &SearchCommand::Cancel);
    progressTicks_ = 0;
    // -1 makes the first count always shown, even 0.
    hitsShown_ = -1;
    lastFolder_.clear();
    work();
    return true;
}

std::string SearchCommand::runOn(Tmfs& store)
{
    // Cleared before the run, so a cancel from an earlier run does not stop this one at once.
    store.CancelSearch = false;
    store.OnProgress = [this](void* sender, const std::string& pfad, const FindData& b) { SearchProgress(sender, pfad, b); };
    if (OnSearchStep) {
        store.ContentPollBytes = kContentPollBytes;
        store.OnContentPoll = [this] { OnSearchStep({SearchStep::ContentPoll, progressTicks_.load()}); };
    }
    // Unhook removes callbacks that capture this once the run ends, on any exit.
    struct Unhook {
        Tmfs& store;
        ~Unhook()
        {
            store.OnProgress = nullptr;
            store.OnContentPoll = nullptr;
        }
    } unhook{store};

    const myFFRecr criteria = host_.Criteria();
    const THRTimer timer;
    runJob([&store, &criteria] { store.RunSearch(criteria); }, store.CancelSearch);
    // The store's cancel flag after the walk tells whether a cancel cut it short.
    cutShort_ = store.CancelSearch;
    return timer.ElapsedText();
}

bool SearchCommand::runJob(const std::function<void()>& work, std::atomic<bool>& cancel)
{
    Job job;
    job.Work = [&work](JobSnapshot&) { work(); };
    // The window is disabled; the dialog takes the input.
    job.Show = [this](JobSnapshot& snapshot) {
        showProgress(snapshot);
        return true;
    };
    job.EngineCancel = &cancel;
    const bool ended = runner_.Run(job);
    // A job that did not end marks the dialog as cancelled.
    if (!ended && progressDlg_)
        progressDlg_->Cancelled = true;
    return ended;
}

RefineRun SearchCommand::refineOn(const Tmfs& store)
{
    RefineHits refine(store, host_.Criteria());
    // The refine reuses the store's threads, places and document cache.
    refine.Threads = store.Threads;
    refine.Places = store.Places;
    refine.DocumentCache = store.DocumentCache;
    // A local flag, since the store is const here and its own cancel flag cannot be set.
    std::atomic<bool> cancel{false};
    refine.Cancel = &cancel;
    refine.OnProgress = [this](const std::string& folder, int64_t, int64_t kept) {
        progressStep(folder, static_cast<uint64_t>(kept));
    };
    if (OnSearchStep) {
        refine.ContentPollBytes = kContentPollBytes;
        refine.OnContentPoll = [this] { OnSearchStep({SearchStep::ContentPoll, progressTicks_.load()}); };
    }

    // Always false for a refine, as LastSearchCutShort reports only searches.
    cutShort_ = false;
    RefineRun run;
    const THRTimer timer;
    if (!runJob([&run, &refine] { run.hits = refine.Run(); }, cancel))
        run.hits.reset();
    run.time = timer.ElapsedText();
    return run;
}

void SearchCommand::Cancel()
{
    if (progressDlg_)
        progressDlg_->Cancelled = true;
    if (runner_.Running())
        runner_.Cancel();
}

QString SearchCommand::CancelledText(int hitsSoFar)
{
    // Zero hits get their own text; otherwise the count is shown with digit grouping.
    return hitsSoFar == 0 ? QStringLiteral("Suche abgebrochen: bis dahin keine Treffer")
                          : QStringLiteral("Suche abgebrochen: %1 Treffer bis dahin")
                                .arg(QString::fromStdString(IntToGroupedStr(hitsSoFar)));
}

void SearchCommand::SearchProgress(void* Sender, const std::string& Pfad, const FindData&)
{
    // Sender is taken as the store; its current Count is the number of hits so far.
    progressStep(Pfad, static_cast<uint64_t>(static_cast<Tmfs*>(Sender)->Count()));
}

void SearchCommand::progressStep(const std::string& folder, uint64_t hits)
{
    // The value after the increment, so the first call gives 1.
    const int ticks = progressTicks_.fetch_add(1) + 1;
    JobSnapshot& snapshot = runner_.Snapshot();
    snapshot.Count.store(hits, std::memory_order_relaxed);
    // The folder is handed to the snapshot only when it changes, not on every call for the same
    // folder.
    if (folder != lastFolder_) {
        lastFolder_ = folder;
        snapshot.SetItem(folder);
    }
    if (OnSearchStep)
        OnSearchStep({SearchStep::Progress, ticks});
}

void SearchCommand::showProgress(JobSnapshot& snapshot)
{
    if (!progressDlg_)
        return;
    if (const std::optional<std::string> folder = snapshot.TakeItem())
        progressDlg_->Label1->setText(ShownText(*folder));
    const int hits = static_cast<int>(snapshot.Count.load(std::memory_order_relaxed));
    // The label is set only when the count changed since it was last shown.
    if (hits != hitsShown_) {
        hitsShown_ = hits;
        progressDlg_->Label4->setText(QString::number(hits));
    }
}

} // namespace vorlix
