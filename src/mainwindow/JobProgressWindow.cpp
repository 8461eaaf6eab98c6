/*
 * Shows a QProgressDialog for a running job only once showAfterMs has passed, and passes its
 * cancel on to the JobRunner. The clock starts in the constructor. The job's Show calls Update on
 * each tick, and Update opens the dialog the first time the delay has run out. Close hides it at
 * the end. The dialog is owned here and goes when this object goes.
 */
#include "mainwindow/JobProgressWindow.h"

#include <algorithm>
#include <climits>

#include <QProgressDialog>

#include "common/Formatting.h"
#include "mainwindow/JobRunner.h"

namespace vorlix {

namespace {

// QProgressDialog takes int ranges, so larger counts are cut to INT_MAX.
int Clamped(uint64_t value) { return static_cast<int>(std::min<uint64_t>(value, INT_MAX)); }

QString Grouped(uint64_t n)
{
    return QString::fromStdString(Int64ToGroupedStr(static_cast<int64_t>(n)));
}

} // namespace

QString CancelledJobText(uint64_t done, uint64_t total, const QString& doneWhat)
{
    return QStringLiteral("%1 von %2 %3 %4; abgebrochen.")
        .arg(Grouped(done), Grouped(total), total == 1 ? QStringLiteral("Datei") : QStringLiteral("Dateien"), doneWhat);
}

JobProgressWindow::JobProgressWindow(QWidget* owner, JobRunner& runner, QString title, QString objectName,
                                     int showAfterMs)
    : owner_(owner)
    , runner_(runner)
    , title_(std::move(title))
    , objectName_(std::move(objectName))
    , showAfterMs_(showAfterMs)
{
    clock_.start();
}

JobProgressWindow::~JobProgressWindow() = default;

bool JobProgressWindow::Update(const QString& text, uint64_t done, uint64_t total)
{
    if (!dialog_ && clock_.elapsed() >= showAfterMs_)
        open();
    if (!dialog_)
        return false;
    // The flag is polled here as well as taken from the canceled signal. Passing it on again only
    // sets the same flags once more.
    if (dialog_->wasCanceled())
        runner_.Cancel();
    if (dialog_->labelText() != text)
        dialog_->setLabelText(text);
    // A total of 0 gives the range 0..0, which the bar shows as busy; done is then left unset.
    dialog_->setRange(0, Clamped(total));
    if (total > 0)
        dialog_->setValue(Clamped(std::min(done, total)));
    // This becomes the runner's "input may flow" answer: false until the dialog shows, and again
    // once it is closed.
    return dialog_->isVisible();
}

void JobProgressWindow::Close()
{
    if (dialog_)
        dialog_->close();
}

void JobProgressWindow::open()
{
    dialog_ = std::make_unique<QProgressDialog>(owner_);
    dialog_->setObjectName(objectName_);
    dialog_->setWindowTitle(title_);
    dialog_->setCancelButtonText(QStringLiteral("Abbrechen"));
    dialog_->setWindowModality(Qt::WindowModal);
    // Without auto close and auto reset, the dialog stays up when done reaches total and is only
    // closed by Close.
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setMinimumDuration(0);
    QObject::connect(dialog_.get(), &QProgressDialog::canceled, [this] { runner_.Cancel(); });
    dialog_->show();
}

} // namespace vorlix
