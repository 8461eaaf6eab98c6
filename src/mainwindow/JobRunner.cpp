#include "mainwindow/JobRunner.h"

#include <exception>
#include <thread>

#include <QEventLoop>
#include <QTimer>

namespace vorlix {

namespace {

// Painting costs far more than a step of the work; 25 times a second is all the
// eye can follow.
constexpr int kShowMs = 40;

} // namespace

void JobSnapshot::SetItem(const std::string& item)
{
    std::lock_guard lock(mutex_);
    item_ = item;
    changed_ = true;
}

std::optional<std::string> JobSnapshot::TakeItem()
{
    std::lock_guard lock(mutex_);
    if (!changed_)
        return std::nullopt;
    changed_ = false;
    return item_;
}

void JobSnapshot::Reset()
{
    Cancel = false;
    Count = 0;
    Bytes = 0;
    std::lock_guard lock(mutex_);
    item_.clear();
    changed_ = false;
}

bool JobRunner::Run(const Job& job)
{
    running_ = true;
    engineCancel_ = job.EngineCancel;
    snapshot_.Reset();
    QEventLoop loop;
    std::atomic<bool> finished{false};
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            job.Work(snapshot_);
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    bool inputFlows = job.Show(snapshot_);
    QTimer ticker;
    ticker.setInterval(kShowMs);
    QObject::connect(&ticker, &QTimer::timeout, [&] { inputFlows = job.Show(snapshot_); });
    ticker.start();
    bool ended = true;
    while (!finished) {
        if (!inputFlows) {
            loop.processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
            continue;
        }
        loop.exec();
        if (!finished) { // the application is going down: stop the work before what it uses goes
            Cancel();
            ended = false;
            break;
        }
    }
    worker.join();
    ticker.stop();
    // The last word of the job shows too.
    job.Show(snapshot_);
    engineCancel_ = nullptr;
    running_ = false;
    if (failure)
        std::rethrow_exception(failure);
    return ended;
}

void JobRunner::Cancel()
{
    snapshot_.Cancel = true;
    if (engineCancel_)
        *engineCancel_ = true;
}

} // namespace vorlix
