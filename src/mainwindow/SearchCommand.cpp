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

// Painting the labels costs far more than the walk between two calls; 25 times a
// second is all the eye can follow.
constexpr int kLabelEveryTicks = 10;
constexpr int kLabelMinMs = 40;
// One big file can take minutes on a slow disk: let the dialog through while it is
// read, every MiB, which is 100 ms even at 10 MB/s.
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
    progressTicks_ = 0;
    labelsWritten_.invalidate();

    host_.ClearList();
    return runOn(host_.NewStore());
}

std::string SearchCommand::runOn(Tmfs& store)
{
    store_ = &store;
    store.CancelSearch = false;
    store.OnProgress = [this](void* sender, const std::string& pfad, const FindData& b) {
        SearchProgress(sender, pfad, b);
    };
    store.ContentPollBytes = kContentPollBytes;
    store.OnContentPoll = [this, &store] {
        QCoreApplication::processEvents();
        if (progressDlg_ && progressDlg_->Cancelled)
            store.CancelSearch = true;
    };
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
    store.RunSearch(criteria);
    return timer.ElapsedText();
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
    ++progressTicks_;
    if (!progressDlg_)
        return;
    if (progressTicks_ % kLabelEveryTicks == 0 && (!labelsWritten_.isValid() || labelsWritten_.elapsed() >= kLabelMinMs)) {
        labelsWritten_.start();
        progressDlg_->Label1->setText(ShownText(Pfad));
        progressDlg_->Label4->setText(QString::number(static_cast<Tmfs*>(Sender)->Count()));
    }
    QCoreApplication::processEvents();
    if (progressDlg_->Cancelled)
        static_cast<Tmfs*>(Sender)->CancelSearch = true;
}

} // namespace vorlix
