#pragma once
#include <vector>

#include <QElapsedTimer>
#include <QTableView>

namespace vorlix {

class ResultListModel;

// The result list: whole rows, several at a time. Typing finds a row by the start
// of its name, Ctrl+A (Ctrl alone) selects every row, Esc clears the selection.
class ResultListView : public QTableView {
    Q_OBJECT
public:
    explicit ResultListView(QWidget* parent = nullptr);

    void SetResultModel(ResultListModel* model);
    ResultListModel* ResultModel() const { return model_; }

    // The selected rows in ascending order, from the selection's ranges: a million
    // selected rows cost one range, not a million indexes.
    std::vector<int> SelectedRowList() const;
    // The lowest selected row, -1 when none is selected.
    int FirstSelectedRow() const;

    void keyboardSearch(const QString& search) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    ResultListModel* model_ = nullptr;
    QString typed_;
    QElapsedTimer typedAt_;
};

} // namespace vorlix
