#pragma once
#include <optional>
#include <string>

#include <QElapsedTimer>
#include <QObject>

#include "search/myFFRecr.h"

class QWidget;

namespace vorlix {

class TFormProgress;
class Tmfs;
struct FindData;

// What a search needs of the window it runs in.
class SearchHost {
public:
    virtual ~SearchHost() = default;
    // The window that is disabled during the run and owns the progress dialog.
    virtual QWidget& HostWindow() = 0;
    // "Liste löschen": no rows, no hits.
    virtual void ClearList() = 0;
    // Frees the old store and shows a fresh, empty one.
    virtual Tmfs& NewStore() = 0;
    // The criteria the controls describe now.
    virtual myFFRecr Criteria() const = 0;
};

// One search at a time: the progress dialog, the disabled window, the run on a
// fresh store, cancelling. Showing the outcome is the window's part.
class SearchCommand : public QObject {
    Q_OBJECT
public:
    explicit SearchCommand(SearchHost& host, QObject* parent = nullptr);

    // Runs one search; the search time text, or nothing when a search is running
    // already (the progress handling lets events through, so a second start could
    // come in from there).
    std::optional<std::string> Run();
    // Asks the running search to stop at its next check.
    void Cancel();

    bool Busy() const { return busy_; }
    // The dialog of the running search, only while it runs.
    TFormProgress* ProgressDlg() const { return progressDlg_; }
    // Progress calls since the running search started.
    int ProgressTicks() const { return progressTicks_; }

    // The store's progress call during a run.
    void SearchProgress(void* Sender, const std::string& Pfad, const FindData& b);

private:
    // The search time text.
    std::string runOn(Tmfs& store);

    SearchHost& host_;
    bool busy_ = false;
    TFormProgress* progressDlg_ = nullptr;
    Tmfs* store_ = nullptr;
    int progressTicks_ = 0;
    QElapsedTimer labelsWritten_; // when the progress labels were last written
};

} // namespace vorlix
