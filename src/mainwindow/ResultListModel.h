#pragma once
#include <string>

#include <QAbstractTableModel>
#include <QStringList>

namespace vorlix {

class Tmfs;

// The result list's model: row n is hit n of the store. It keeps no rows of its
// own, only their number, and builds a cell's text when the view asks for it (size
// and attribute texts are then kept in the hit).
class ResultListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Sorts the store in place; the rows follow.
    void sort(int column, Qt::SortOrder order) override;

    // The store whose hits are shown; null shows nothing. Keeps the row count.
    void SetStore(Tmfs* store) { store_ = store; }
    Tmfs* Store() const { return store_; }

    int ItemCount() const { return count_; }
    // Resets the view to count rows (selection and current row go with it); the
    // column "Fundstelle" is there when the store's last search searched text.
    void SetItemCount(int count);
    void SetColumnCaption(int column, const QString& caption);
    QString ColumnCaption(int column) const { return captions_.value(column); }
    static Qt::Alignment ColumnAlignment(int column);

    // Type-ahead: the first row, testing each row once from startRow on and
    // wrapping to row 0, whose name begins with text. Only a-z are folded to
    // upper case; every other character must match exactly. -1 when none does.
    int FindByPrefix(const QString& text, int startRow) const;

private:
    Tmfs* store_ = nullptr;
    int count_ = 0;
    bool showsPlaces_ = false;
    QStringList captions_;
    mutable std::string scratch_;
};

} // namespace vorlix
