#pragma once
#include <cstdint>
#include <memory>

#include <QElapsedTimer>
#include <QString>

class QProgressDialog;
class QWidget;

namespace vorlix {

class JobRunner;

// The progress window of a job on files (copies, the trash): a modal window with a
// bar, a line of text and "Abbrechen", made and shown only once the job has run
// for showAfterMs, so that short jobs show nothing. Its cancel, its close box and
// Escape all reach the runner's one cancel. Until it shows, the job's Show says
// that no user input may flow.
class JobProgressWindow {
public:
    JobProgressWindow(QWidget* owner, JobRunner& runner, QString title, QString objectName, int showAfterMs);
    ~JobProgressWindow();
    JobProgressWindow(const JobProgressWindow&) = delete;
    JobProgressWindow& operator=(const JobProgressWindow&) = delete;

    // From the job's Show: text and done of total (total 0: how long it takes is
    // not known). True once the window is up.
    bool Update(const QString& text, uint64_t done, uint64_t total);
    void Close();

private:
    void open();

    QWidget* owner_;
    JobRunner& runner_;
    QString title_;
    QString objectName_;
    int showAfterMs_;
    QElapsedTimer clock_;
    std::unique_ptr<QProgressDialog> dialog_;
};

// What a cancelled job on files did and did not, in one sentence:
// "4.261 von 10.000 Dateien kopiert; abgebrochen."
QString CancelledJobText(uint64_t done, uint64_t total, const QString& doneWhat);

} // namespace vorlix
