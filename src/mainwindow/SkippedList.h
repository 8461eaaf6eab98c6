#pragma once

#include <QDialog>
#include <QString>

class QTableView;

namespace vorlix {

class SkipReport;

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
