#pragma once
#include <cstddef>
#include <functional>
#include <string_view>

#include <QDialog>
#include <QString>

class QTableView;

namespace vorlix {

class SkipReport;

// Rows of a list of paths, each with the reason why it is listed. The texts are
// taken when the view asks for them, from what the caller keeps alive meanwhile.
struct PathReasons {
    size_t Count = 0;
    std::function<std::string_view(size_t row)> Path;
    std::function<std::string_view(size_t row)> Reason;
};

// What the list window says about its rows.
struct PathReasonTexts {
    QString Title;
    QString Heading;
    QString AccessibleName;
};

// A list of paths with a reason each, one row each, saved like the hit list (one
// "path TAB reason" line each): what a search could not search, or the copies
// that could not be made.
class SkippedList : public QDialog {
    Q_OBJECT
public:
    // What the search of report could not search.
    SkippedList(const SkipReport& report, QWidget* parent);
    SkippedList(PathReasons rows, const PathReasonTexts& texts, QWidget* parent);

    QTableView* Table() const { return table_; }

public slots:
    // "Liste speichern": asks for a file and writes the list into it in one step.
    void SaveList();

private:
    PathReasons rows_;
    QTableView* table_ = nullptr;
};

} // namespace vorlix
