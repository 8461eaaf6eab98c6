#pragma once
#include <functional>

#include <QDialog>
#include <QString>

class QTableView;

namespace vorlix {

class SkipReport;

// Asks where to save a list; an empty text cancels. Tests answer through this
// hook instead of the file dialog.
using SaveNameHookFn = std::function<QString(QWidget& parent)>;
extern SaveNameHookFn SkippedSaveNameHook;

// The list of what a search could not search: path and reason, one row each,
// saved like the hit list (one "path TAB reason" line each).
class SkippedList : public QDialog {
    Q_OBJECT
public:
    SkippedList(const SkipReport& report, QWidget* parent);

    QTableView* Table() const { return table_; }

public slots:
    // "Liste speichern": asks for a file and writes the list into it in one step.
    void SaveList();

private:
    const SkipReport& report_;
    QTableView* table_ = nullptr;
};

} // namespace vorlix
