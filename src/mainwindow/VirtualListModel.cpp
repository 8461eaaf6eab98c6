/*
 * A table model that stores no rows, only a row count and five column captions. Cell values come
 * from the OnData callback, while alignment is answered here from the column number, so each
 * column's cells and caption line up. SetItemCount resets the whole view, and SetColumnCaption
 * changes one caption and signals only that header section.
 */
#include "mainwindow/VirtualListModel.h"

namespace vorlix {

VirtualListModel::VirtualListModel(QObject* parent)
    : QAbstractTableModel(parent)
    , captions_({QStringLiteral("Datei"), QStringLiteral("Im Ordner"), QStringLiteral("Datum"),
                 QStringLiteral("Größe"), QStringLiteral("Attribute")})
{
}

// A valid parent always gets zero, so views treat the model as a flat table without child rows.
int VirtualListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count_;
}

int VirtualListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(captions_.size());
}

Qt::Alignment VirtualListModel::ColumnAlignment(int column)
{
    switch (column) {
    case 2: return Qt::AlignCenter;
    case 3: return Qt::AlignRight | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QVariant VirtualListModel::data(const QModelIndex& index, int role) const
{
    // Rows at or past count_ get an empty value without OnData being asked.
    if (!index.isValid() || index.row() >= count_)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(ColumnAlignment(index.column()));
    return OnData ? OnData(index.row(), index.column(), role) : QVariant();
}

QVariant VirtualListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= captions_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return captions_[section];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(ColumnAlignment(section));
    return {};
}

void VirtualListModel::SetItemCount(int count)
{
    beginResetModel();
    // A negative count is stored as zero, so rowCount never goes below zero. The reset makes
    // attached views drop every cached row and index.
    count_ = count < 0 ? 0 : count;
    endResetModel();
}

void VirtualListModel::SetColumnCaption(int column, const QString& caption)
{
    if (column < 0 || column >= captions_.size())
        return;
    captions_[column] = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

} // namespace vorlix
