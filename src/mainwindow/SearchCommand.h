#pragma once
#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include <QObject>

#include "mainwindow/JobRunner.h"
#include "search/RefineHits.h"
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

// A point the walk passes, as the search command sees it on the walk's threads.
struct SearchStep {
    enum Kind { Progress, ContentPoll };
    Kind kind;
    int ticks; // progress calls so far
};

// What a search within the hits gave: what it kept, nothing when it was
// cancelled; and the time it took.
struct RefineRun {
    std::optional<RefinedHits> hits;
    std::string time;
};

// One search at a time: the progress dialog, the disabled window, the run on a
// fresh store or over the hits of the last one, cancelling. Showing the outcome
// is the window's part.
//
// The walk is a job of the runner: it runs on threads of its own; the window's
// thread only waits for it in an event loop and shows a snapshot of the progress
// (the folder being walked, the hits so far) at a steady rate, so it never waits
// on the disk. A cancel reaches the walk at once through the store's cancel flag.
class SearchCommand : public QObject {
    Q_OBJECT
public:
    explicit SearchCommand(SearchHost& host, QObject* parent = nullptr);

    // Runs one search; the search time text, or nothing when a search is running
    // already (events are processed during the run, so a second start could come
    // in from there).
    std::optional<std::string> Run();
    // Runs the criteria over the hits of store, which stays as it is: the window
    // takes the outcome. Nothing when a search is running already.
    std::optional<RefineRun> Refine(const Tmfs& store);
    // Asks the running search to stop at its next check.
    void Cancel();
    // Whether a cancel cut the last run short, when it was a search (not one
    // within the hits, which keeps the list as it was when cancelled).
    bool LastSearchCutShort() const { return cutShort_; }
    // What a search cut short by a cancel says: "Suche abgebrochen: 1.234 Treffer bis dahin".
    static QString CancelledText(int hitsSoFar);

    bool Busy() const { return busy_; }
    // The dialog of the running search, only while it runs.
    TFormProgress* ProgressDlg() const { return progressDlg_; }
    // Progress calls since the running search started.
    int ProgressTicks() const { return progressTicks_.load(); }

    // The store's progress call, on the thread that sends the walk's events.
    void SearchProgress(void* Sender, const std::string& Pfad, const FindData& b);

    // Called on the walk's threads at every progress call and every content poll;
    // tests hold the walk there. Set only while no search runs.
    std::function<void(const SearchStep&)> OnSearchStep;

private:
    // Runs work with the dialog shown and the window disabled; false when a
    // search is running already.
    bool inDialog(const std::function<void()>& work);
    // The search time text.
    std::string runOn(Tmfs& store);
    RefineRun refineOn(const Tmfs& store);
    // Runs work as a job of the runner while the dialog shows its progress;
    // false when the application went down meanwhile (the work was cancelled).
    bool runJob(const std::function<void()>& work, std::atomic<bool>& cancel);
    // A progress call of either run: the folder under way and the hits so far.
    void progressStep(const std::string& folder, uint64_t hits);
    // Puts the snapshot into the dialog's labels (the window's thread).
    void showProgress(JobSnapshot& snapshot);

    SearchHost& host_;
    bool busy_ = false;
    bool cutShort_ = false;
    TFormProgress* progressDlg_ = nullptr;
    JobRunner runner_;
    std::atomic<int> progressTicks_{0};
    int hitsShown_ = -1;
    std::string lastFolder_; // the walk's own copy, to notice a change cheaply
};

} // namespace vorlix
