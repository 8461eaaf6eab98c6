/*
 * Presents the hits of a Tmfs store as a Qt table without copying them. rowCount reports a stored
 * count, and data asks ColumnText for one cell at a time, reusing one scratch string. SetItemCount
 * resets the view, rewrites the captions of columns 0 and 2, and decides whether the place column
 * exists. sort reorders the store itself and then resets through SetItemCount. FindByPrefix scans
 * file names for type-ahead with ASCII-only case folding.
 */
#include "mainwindow/ResultListModel.h"

#include <algorithm>

#include "mainwindow/TextBytes.h"
#include "search/ResultColumns.h"
#include "search/ResultText.h"
#include "search/SearchSummary.h"
#include "search/Tmfs.h"

namespace vorlix {

namespace {

// Only a-z are raised, so bytes of multi-byte UTF-8 characters pass unchanged and accented letters
// must match exactly.
char FoldAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

QStringList ColumnTitles()
{
    QStringList titles;
    for (const ResultColumn& c : kResultColumns)
        titles << QString::fromUtf8(c.title.data(), static_cast<qsizetype>(c.title.size()));
    return titles;
}

// Compares bytes, not characters: the prefix "ab" matches "ABC.txt" but not "A", which is too
// short.
bool StartsWithFolded(std::string_view name, std::string_view prefix)
{
    if (name.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (FoldAsciiLetter(name[i]) != FoldAsciiLetter(prefix[i]))
            return false;
    return true;
}

} // namespace

ResultListModel::ResultListModel(QObject* parent)
    : QAbstractTableModel(parent)
    , captions_(ColumnTitles())
{
}

int ResultListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count_;
}

int ResultListModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // Without a text search the table stops at kFileColumns, hiding the place column whose caption
    // still sits in captions_.
    return showsPlaces_ ? static_cast<int>(captions_.size()) : kFileColumns;
}

Qt::Alignment ResultListModel::ColumnAlignment(int column)
{
    if (column < 0 || column >= static_cast<int>(kResultColumns.size()))
        return Qt::AlignLeft | Qt::AlignVCenter;
    switch (kResultColumns[static_cast<size_t>(column)].alignment) {
    case ColumnAlign::Centre: return Qt::AlignCenter;
    case ColumnAlign::Right: return Qt::AlignRight | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count_)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(ColumnAlignment(index.column()));
    if (role != Qt::DisplayRole)
        return {};
    // The row count may briefly run ahead of a store that was just emptied.
    if (!store_ || index.row() >= store_->Count())
        return {};
    // scratch_ is mutable so that this const method can hand a buffer to ColumnText.
    const std::string_view text = ColumnText(*store_, index.row(), index.column(), scratch_);
    return ShownText(text);
}

QVariant ResultListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return captions_[section];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(ColumnAlignment(section));
    return {};
}

void ResultListModel::sort(int column, Qt::SortOrder order)
{
    if (!store_)
        return;
    store_->SortByColumn(column, order == Qt::AscendingOrder);
    SetItemCount(store_->Count());
}

void ResultListModel::SetItemCount(int count)
{
    beginResetModel();
    count_ = count < 0 ? 0 : count;
    // "Fundstelle" only after a search for a text.
    showsPlaces_ = store_ && store_->TextSearched();
    // The hits counted where the names stand, apart from the files the caption of
    // the window counts (an emptied list keeps the count of its search); the
    // date shown is the one searched by.
    if (count_ > 0)
        captions_[0] = QString::fromStdString(HitCountCaption(count_));
    // Column 2's caption follows the store's hit date kind, falling back to Modified when no store
    // is set.
    captions_[2] = QString::fromStdString(DateColumnTitle(store_ ? store_->HitTime() : DateKind::Modified));
    endResetModel();
}

void ResultListModel::SetColumnCaption(int column, const QString& caption)
{
    if (column < 0 || column >= captions_.size())
        return;
    captions_[column] = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int ResultListModel::FindByPrefix(const QString& text, int startRow) const
{
    // Bounded by both counts, as data is, so a store emptied before SetItemCount runs is never
    // read past its end.
    const int rows = store_ ? std::min(count_, store_->Count()) : 0;
    if (text.isEmpty() || rows == 0)
        return -1;
    const QByteArray prefix = text.toUtf8();
    const std::string_view wanted(prefix.constData(), static_cast<size_t>(prefix.size()));
    // An out-of-range start becomes 0. The modulo then wraps, so a start of 5 with 8 rows tests
    // rows 5, 6, 7, 0, 1, 2, 3, 4.
    const int start = (startRow < 0 || startRow >= rows) ? 0 : startRow;
    for (int i = 0; i < rows; ++i) {
        const int row = (start + i) % rows;
        if (StartsWithFolded(store_->Item(row).FileName(), wanted))
            return row;
    }
    return -1;
}

} // namespace vorlix
