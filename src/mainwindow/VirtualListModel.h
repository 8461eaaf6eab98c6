#pragma once
#include <functional>

#include <QAbstractTableModel>
#include <QStringList>

namespace vorlix {

// The model of the result list: it holds no rows, only their number and the
// column captions; the cells are asked of OnData when the view needs them.
class VirtualListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit VirtualListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    int ItemCount() const { return count_; }
    // Resets the view to count rows.
    void SetItemCount(int count);
    void SetColumnCaption(int column, const QString& caption);
    QString ColumnCaption(int column) const { return captions_.value(column); }
    // Alignment of a column's cells and caption.
    static Qt::Alignment ColumnAlignment(int column);

    // Cell of a row for a role; unset, every cell is empty.
    std::function<QVariant(int row, int column, int role)> OnData;

private:
    int count_ = 0;
    QStringList captions_;
};

} // namespace vorlix
