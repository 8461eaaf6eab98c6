#pragma once
#include <functional>

#include <QObject>

class QLabel;
class QStatusBar;
class QToolButton;
class QWidget;

namespace vorlix {

class Tmfs;

// "N nicht durchsucht" in the status bar after a search that could not search
// everything; a click opens the list of those folders and files with the reasons.
// Beside it, "Liste unvollständig" while the list holds the hits of a search that
// a cancel cut short.
class SkippedReport : public QObject {
    Q_OBJECT
public:
    // store: the window's result store at the time of the call.
    SkippedReport(QStatusBar& bar, std::function<const Tmfs*()> store, QWidget& window);

    // Shows the count of the store's last run, hidden when nothing was skipped,
    // and whether a cancel cut that run short.
    void Update();
    QToolButton* StatusItem() const { return item_; }
    QLabel* IncompleteItem() const { return incomplete_; }

public slots:
    // Opens the list (modal) for the store's last run.
    void ShowList();

private:
    std::function<const Tmfs*()> store_;
    QWidget& window_;
    QToolButton* item_ = nullptr;
    QLabel* incomplete_ = nullptr;
};

} // namespace vorlix
