#include "mainwindow/ResultListView.h"

#include <algorithm>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>

#include "common/Formatting.h"
#include "mainwindow/ResultListModel.h"
#include "platform/PercentEncoding.h"
#include "search/ResultColumns.h"
#include "search/Tmfs.h"

namespace vorlix {

namespace {

constexpr char kHitsMimeType[] = "application/x-vorlix-hits";

QByteArray ProcessMark()
{
    return QByteArray::number(QCoreApplication::applicationPid());
}

} // namespace

ResultListView::ResultListView(QWidget* parent)
    : QTableView(parent)
{
    setObjectName(QStringLiteral("lv1"));
    setAccessibleName(QStringLiteral("Ergebnisliste"));
    model_ = new ResultListModel(this);
    setModel(model_);
    // Rows of one fixed height: the view then never measures a row's contents.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setShowGrid(true);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the next control, not from cell to cell.
    setTabKeyNavigation(false);
    setFrameShape(QFrame::NoFrame);
    QHeaderView* header = horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // "Im Ordner" takes the width the others leave.
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->resizeSection(0, 200);
    // The design's 110 pixels cut the date short in most desktop fonts.
    header->resizeSection(2, std::max(110, fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00")) + 12));
    header->resizeSection(3, 90);
    header->resizeSection(4, 50);
    keepCaptionsWhole();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    connect(header, &QHeaderView::sectionClicked, this, &ResultListView::iListView1ColumnClick);
    connect(header, &QHeaderView::sectionCountChanged, this, [this](int before, int now) {
        if (before <= kPlaceColumn && now > kPlaceColumn)
            horizontalHeader()->resizeSection(kPlaceColumn, placeWidth());
    });
    // A new caption (the hits, the time of the dates) is shown whole.
    connect(model_, &QAbstractItemModel::headerDataChanged, this, &ResultListView::keepCaptionsWhole);
    connect(model_, &QAbstractItemModel::modelReset, this, &ResultListView::fitContents);
    connect(header, &QHeaderView::sectionResized, this, [this](int column) {
        if (column != 1)
            fitFolderColumn();
    });
}

int ResultListView::placeWidth() const
{
    return fontMetrics().horizontalAdvance(QLatin1Char('x')) * 36;
}

int ResultListView::contentWidth(int column) const
{
    const int caption = horizontalHeader()->sectionSizeHint(column);
    return model_->rowCount() > 0 ? std::max(caption, sizeHintForColumn(column)) : caption;
}

void ResultListView::fitContents()
{
    QHeaderView* header = horizontalHeader();
    const int list = viewport()->width();
    fitting_ = true;
    keepCaptionsWhole();
    if (model_->rowCount() > 0) {
        header->resizeSection(0, std::max(header->sectionSize(0), std::min(contentWidth(0), list / 3)));
        if (kPlaceColumn < header->count())
            header->resizeSection(kPlaceColumn, std::clamp(contentWidth(kPlaceColumn), header->sectionSizeHint(kPlaceColumn), placeWidth()));
    }
    fitting_ = false;
    fitFolderColumn();
}

void ResultListView::fitFolderColumn()
{
    if (fitting_)
        return;
    QHeaderView* header = horizontalHeader();
    if (model_->rowCount() == 0) {
        // Nothing to show: the widths stay as stored or set.
        header->setSectionResizeMode(1, QHeaderView::Stretch);
        return;
    }
    fitting_ = true;
    const int list = viewport()->width();
    const int wanted = std::min(contentWidth(1), std::max(list / 2, header->sectionSizeHint(1)));
    int others = 0;
    for (int c = 0; c < header->count(); ++c)
        if (c != 1)
            others += header->sectionSize(c);
    if (list - others >= wanted) {
        header->setSectionResizeMode(1, QHeaderView::Stretch);
    } else {
        header->setSectionResizeMode(1, QHeaderView::Interactive);
        header->resizeSection(1, wanted);
    }
    fitting_ = false;
}

void ResultListView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    fitFolderColumn();
}

void ResultListView::iListView1ColumnClick(int column)
{
    if (column == lastSortColumn_)
        lastSortAscending_ = !lastSortAscending_;
    else
        lastSortAscending_ = true;
    lastSortColumn_ = column;
    model_->sort(column, lastSortAscending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
    viewport()->update();
}

void ResultListView::keepCaptionsWhole()
{
    // The design widths cut "Attribute" in most desktop fonts. Column 0's caption
    // grows with the hit count and the stretched column takes what is left.
    QHeaderView* header = horizontalHeader();
    for (int i = 2; i < header->count(); ++i)
        header->resizeSection(i, std::max(header->sectionSize(i), header->sectionSizeHint(i)));
}

std::string ResultListView::ColumnWidths() const
{
    std::string widths;
    const QHeaderView* header = horizontalHeader();
    // "Fundstelle" comes and goes with the kind of search: its width is not kept.
    for (int i = 0; i < std::min(header->count(), kFileColumns); ++i)
        widths += std::to_string(header->sectionSize(i)) + ";";
    return widths;
}

void ResultListView::SetColumnWidths(const std::string& widths)
{
    if (widths.empty())
        return;
    QHeaderView* header = horizontalHeader();
    for (int i = 0; i < std::min(header->count(), kFileColumns); ++i) {
        const int w = FieldAsInt(widths, i, header->sectionSize(i));
        if (w > 0)
            header->resizeSection(i, w);
    }
    keepCaptionsWhole();
}

std::vector<int> ResultListView::SelectedRowList() const
{
    std::vector<std::pair<int, int>> spans;
    if (selectionModel()) {
        const QItemSelection selection = selectionModel()->selection();
        spans.reserve(static_cast<size_t>(selection.size()));
        for (const QItemSelectionRange& range : selection)
            if (range.isValid())
                spans.emplace_back(range.top(), range.bottom());
    }
    // Ranges may overlap or come in any order after Ctrl and Shift clicks.
    std::sort(spans.begin(), spans.end());
    std::vector<int> rows;
    int next = 0; // first row not yet taken
    size_t total = 0;
    for (const auto& [top, bottom] : spans)
        total += static_cast<size_t>(bottom - top + 1);
    rows.reserve(total);
    for (const auto& [top, bottom] : spans) {
        for (int row = std::max(top, next); row <= bottom; ++row)
            rows.push_back(row);
        next = std::max(next, bottom + 1);
    }
    return rows;
}

int ResultListView::FirstSelectedRow() const
{
    if (!selectionModel())
        return -1;
    int first = -1;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        if (range.isValid() && (first < 0 || range.top() < first))
            first = range.top();
    return first;
}

void ResultListView::SelectRows(const std::vector<int>& rows)
{
    QItemSelection selection;
    const int lastColumn = model_->columnCount() - 1;
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        selection.select(model_->index(rows[i], 0), model_->index(rows[j], lastColumn));
        i = j + 1;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void ResultListView::keyboardSearch(const QString& search)
{
    if (!model_ || search.isEmpty())
        return;
    // Keys typed in quick succession extend the text; a pause starts a new one.
    const QModelIndex current = currentIndex();
    bool skipCurrent = false;
    if (!typedAt_.isValid() || typedAt_.elapsed() > QApplication::keyboardInputInterval()) {
        typed_ = search;
        skipCurrent = current.isValid();
    } else {
        typed_ += search;
    }
    typedAt_.start();
    // The same key again steps to the next row that starts with it.
    QString text = typed_;
    if (typed_.size() > 1 && typed_.count(typed_.back()) == typed_.size()) {
        text = typed_.left(1);
        skipCurrent = true;
    }
    int start = current.isValid() ? current.row() : 0;
    if (skipCurrent)
        ++start;
    const int row = model_->FindByPrefix(text, start);
    if (row < 0)
        return;
    const QModelIndex found = model_->index(row, 0);
    selectAsAnchor(found);
    scrollTo(found);
}

void ResultListView::selectAsAnchor(const QModelIndex& index)
{
    // The view's own setCurrentIndex moves the anchor along when the command it
    // asks for is no Shift extension; selectionCommand answers that here.
    selectingAnchor_ = true;
    setCurrentIndex(index);
    selectingAnchor_ = false;
}

QItemSelectionModel::SelectionFlags ResultListView::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    if (selectingAnchor_)
        return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    // Ctrl with a movement key only moves the focus in an extended selection;
    // Ctrl+Home and Ctrl+End select their row as Home and End do.
    if (event && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End) && mods == Qt::ControlModifier)
            return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    }
    return QTableView::selectionCommand(index, event);
}

QModelIndex ResultListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Whole rows are selected, so Home and End go to the first and last row, not
    // to the first and last column of the current one.
    const int rows = model_ ? model_->rowCount() : 0;
    if ((cursorAction == MoveHome || cursorAction == MoveEnd) && rows > 0) {
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        return model_->index(cursorAction == MoveHome ? 0 : rows - 1, column);
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

void ResultListView::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Only Ctrl alone: Ctrl+Shift+A and Ctrl+Alt+A go on to the list, which ignores them.
    if (event->key() == Qt::Key_A && mods == Qt::ControlModifier) {
        if (model_ && model_->rowCount() > 0)
            selectAll();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        clearSelection();
        event->accept();
        return;
    }
    // Keyboards without a Menu key reach the popup this way.
    if (event->key() == Qt::Key_F10 && mods == Qt::ShiftModifier) {
        openMenuFromKeyboard();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void ResultListView::openMenuFromKeyboard()
{
    // The position is the viewport's, as for a right click; below the current row's
    // start when it is in view, else the top left corner.
    QPoint at(0, 0);
    const QRect row = visualRect(currentIndex());
    if (row.isValid() && viewport()->rect().intersects(row))
        at = QPoint(std::max(row.left(), 0) + row.height(), row.bottom());
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at), QApplication::keyboardModifiers());
    QApplication::sendEvent(this, &menu);
}

QByteArray ResultListView::FileUrl(const std::string& path)
{
    return QByteArray::fromStdString(FileUriOf(path));
}

QMimeData* ResultListView::DragMimeData() const
{
    const Tmfs* store = model_ ? model_->Store() : nullptr;
    if (!store)
        return nullptr;
    const std::vector<int> rows = SelectedRowList();
    if (rows.empty())
        return nullptr;
    QByteArray uris;
    for (int row : rows) {
        const std::string path = store->GetFullPath(row);
        if (path.empty())
            continue;
        uris += FileUrl(path);
        uris += "\r\n";
    }
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/uri-list"), uris);
    data->setData(QString::fromLatin1(kHitsMimeType), ProcessMark());
    return data;
}

bool ResultListView::IsOwnHitsDrag(const QMimeData* data)
{
    return data && data->data(QString::fromLatin1(kHitsMimeType)) == ProcessMark();
}

void ResultListView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Shift and Ctrl clicks change the selection at once, as ever.
    pressedOnSelected_ = event->button() == Qt::LeftButton
        && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) && index.isValid() && selectionModel()
        && selectionModel()->isRowSelected(index.row(), QModelIndex());
    draggedSincePress_ = false;
    pressedAt_ = event->position().toPoint();
    // The list leaves the selection alone when the pressed row is already selected;
    // its release selects that row alone.
    QTableView::mousePressEvent(event);
}

void ResultListView::mouseMoveEvent(QMouseEvent* event)
{
    // A drag may end before the button comes up; until then moving selects nothing.
    if (draggedSincePress_ && (event->buttons() & Qt::LeftButton)) {
        event->accept();
        return;
    }
    if (pressedOnSelected_ && (event->buttons() & Qt::LeftButton)) {
        // Below the drag distance the list would select by dragging from the pressed
        // row, and a slow mouse would drag that row alone.
        if ((event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) {
            event->accept();
            return;
        }
        pressedOnSelected_ = false;
        draggedSincePress_ = true;
        // Only copies are offered: a drop never moves a hit's file away.
        startDrag(Qt::CopyAction);
        setState(NoState);
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void ResultListView::mouseReleaseEvent(QMouseEvent* event)
{
    pressedOnSelected_ = false;
    // The button coming up after a drag leaves the dragged selection as it is.
    if (draggedSincePress_) {
        draggedSincePress_ = false;
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void ResultListView::startDrag(Qt::DropActions supportedActions)
{
    QMimeData* data = DragMimeData();
    if (!data)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(supportedActions & Qt::CopyAction ? Qt::CopyAction : supportedActions, Qt::CopyAction);
}

} // namespace vorlix
