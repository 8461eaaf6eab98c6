#include "mainwindow/SearchCommand.h"

#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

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
    if (busy_)
        return std::nullopt;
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
            QCoreApplication::processEvents();
            delete command.progressDlg_;
            command.progressDlg_ = nullptr;
        }
    } dialogGuard{*this, window};

    window.setEnabled(false);
    // The dialog is a window of its own; disabling its owner must not reach it.
    progressDlg_->setEnabled(true);
    progressDlg_->show();
    connect(progressDlg_, &TFormProgress::CancelRequested, this, &SearchCommand::Cancel);
    progressTicks_ = 0;
    hitsShown_ = -1;
    lastFolder_.clear();

    host_.ClearList();
    return runOn(host_.NewStore());
}

std::string SearchCommand::runOn(Tmfs& store)
{
    store.CancelSearch = false;
    store.OnProgress = [this](void* sender, const std::string& pfad, const FindData& b) { SearchProgress(sender, pfad, b); };
    if (OnSearchStep) {
        store.ContentPollBytes = kContentPollBytes;
        store.OnContentPoll = [this] { OnSearchStep({SearchStep::ContentPoll, progressTicks_.load()}); };
    }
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
    Job job;
    job.Work = [&store, &criteria](JobSnapshot&) { store.RunSearch(criteria); };
    // The window is disabled; the dialog takes the input.
    job.Show = [this](JobSnapshot& snapshot) {
        showProgress(snapshot);
        return true;
    };
    job.EngineCancel = &store.CancelSearch;
    if (!runner_.Run(job) && progressDlg_)
        progressDlg_->Cancelled = true;
    return timer.ElapsedText();
}

void SearchCommand::Cancel()
{
    if (progressDlg_)
        progressDlg_->Cancelled = true;
    if (runner_.Running())
        runner_.Cancel();
}

void SearchCommand::SearchProgress(void* Sender, const std::string& Pfad, const FindData&)
{
    const int ticks = progressTicks_.fetch_add(1) + 1;
    JobSnapshot& snapshot = runner_.Snapshot();
    snapshot.Count.store(static_cast<uint64_t>(static_cast<Tmfs*>(Sender)->Count()), std::memory_order_relaxed);
    if (Pfad != lastFolder_) {
        lastFolder_ = Pfad;
        snapshot.SetItem(Pfad);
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
    if (hits != hitsShown_) {
        hitsShown_ = hits;
        progressDlg_->Label4->setText(QString::number(hits));
    }
}

} // namespace vorlix
