#include "mainwindow/SearchCommand.h"

#include <exception>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "common/THRTimer.h"
#include "mainwindow/TFormProgress.h"
#include "mainwindow/TextBytes.h"
#include "search/Tmfs.h"

namespace vorlix {

namespace {

// Painting the labels costs far more than the walk between two progress calls;
// 25 times a second is all the eye can follow.
constexpr int kLabelMs = 40;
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
            command.store_ = nullptr;
        }
    } dialogGuard{*this, window};

    window.setEnabled(false);
    // The dialog is a window of its own; disabling its owner must not reach it.
    progressDlg_->setEnabled(true);
    progressDlg_->show();
    connect(progressDlg_, &TFormProgress::CancelRequested, this, &SearchCommand::Cancel);
    progressTicks_ = 0;
    hits_ = 0;
    hitsShown_ = -1;
    {
        std::lock_guard lock(folderMutex_);
        folder_.clear();
        folderChanged_ = false;
    }
    lastFolder_.clear();

    host_.ClearList();
    return runOn(host_.NewStore());
}

std::string SearchCommand::runOn(Tmfs& store)
{
    store_ = &store;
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
    QEventLoop loop;
    std::atomic<bool> finished{false};
    std::exception_ptr failure;
    std::thread walk([&] {
        try {
            store.RunSearch(criteria);
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QTimer labels;
    labels.setInterval(kLabelMs);
    connect(&labels, &QTimer::timeout, this, &SearchCommand::showProgress);
    labels.start();
    loop.exec();
    if (!finished) { // the application is going down: stop the walk before the store goes
        store.CancelSearch = true;
        if (progressDlg_)
            progressDlg_->Cancelled = true;
    }
    walk.join();
    labels.stop();
    const std::string elapsed = timer.ElapsedText();
    if (failure)
        std::rethrow_exception(failure);
    return elapsed;
}

void SearchCommand::Cancel()
{
    if (progressDlg_)
        progressDlg_->Cancelled = true;
    if (store_)
        store_->CancelSearch = true;
}

void SearchCommand::SearchProgress(void* Sender, const std::string& Pfad, const FindData&)
{
    const int ticks = progressTicks_.fetch_add(1) + 1;
    hits_.store(static_cast<Tmfs*>(Sender)->Count(), std::memory_order_relaxed);
    if (Pfad != lastFolder_) {
        lastFolder_ = Pfad;
        std::lock_guard lock(folderMutex_);
        folder_ = Pfad;
        folderChanged_ = true;
    }
    if (OnSearchStep)
        OnSearchStep({SearchStep::Progress, ticks});
}

void SearchCommand::showProgress()
{
    if (!progressDlg_)
        return;
    std::optional<std::string> folder;
    {
        std::lock_guard lock(folderMutex_);
        if (folderChanged_) {
            folderChanged_ = false;
            folder = folder_;
        }
    }
    if (folder)
        progressDlg_->Label1->setText(ShownText(*folder));
    const int hits = hits_.load(std::memory_order_relaxed);
    if (hits != hitsShown_) {
        hitsShown_ = hits;
        progressDlg_->Label4->setText(QString::number(hits));
    }
}

} // namespace vorlix
