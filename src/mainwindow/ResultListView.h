#pragma once
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QTableView>

class QMimeData;

namespace vorlix {

class ResultListModel;

// The result list: whole rows, several at a time. Typing finds a row by the start
// of its name, Ctrl+A (Ctrl alone) selects every row, Esc clears the selection, a
// click on a column header sorts the hits. Home and End (also with Ctrl) select the
// first and last row; Tab leaves the list; Shift+F10 opens the popup.
class ResultListView : public QTableView {
    Q_OBJECT
public:
    explicit ResultListView(QWidget* parent = nullptr);

    ResultListModel* ResultModel() const { return model_; }

    // Column and direction of the last column click; a search leaves them alone.
    int LastSortColumn() const { return lastSortColumn_; }
    bool LastSortAscending() const { return lastSortAscending_; }
    // Column widths as "w0;w1;w2;w3;w4;", and back; a missing or bad field keeps its width.
    std::string ColumnWidths() const;
    void SetColumnWidths(const std::string& widths);

    // The selected rows in ascending order, from the selection's ranges: a million
    // selected rows cost one range, not a million indexes.
    std::vector<int> SelectedRowList() const;
    // The lowest selected row, -1 when none is selected.
    int FirstSelectedRow() const;
    // Selects exactly these rows (ascending), runs of neighbours as one range each.
    void SelectRows(const std::vector<int>& rows);

    void keyboardSearch(const QString& search) override;

    // What a drag of the selected hits carries: their paths as file URLs
    // (text/uri-list, built from the bytes of the store, so any name survives) and
    // a mark that it comes from this list. Null when no hit is selected.
    QMimeData* DragMimeData() const;
    // True for drag data that DragMimeData of this program built.
    static bool IsOwnHitsDrag(const QMimeData* data);
    // The file URL of a path, every byte outside the unreserved set percent-encoded.
    static QByteArray FileUrl(const std::string& path);

public slots:
    void iListView1ColumnClick(int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override;
    // A press on a selected row keeps the selection, and a move past the drag
    // distance drags all selected hits; a release without a drag selects that row.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The row becomes current and the only selected one, and the anchor of the
    // next Shift selection, as a click would make it.
    void selectAsAnchor(const QModelIndex& index);
    // Shift+F10 opens the popup as the Menu key does, at the current row.
    void openMenuFromKeyboard();
    void keepCaptionsWhole();
    // After a search: the name and the place at least as wide as their texts in
    // view, each up to a share of the list.
    void fitContents();
    // "Im Ordner" takes the width the others leave, but not less than its texts
    // in view need (up to half the list): where the others leave less, it keeps
    // that width and the list scrolls sideways.
    void fitFolderColumn();
    // The width of the texts of a column in the rows in view, its caption's at least.
    int contentWidth(int column) const;
    // "Fundstelle" at most: 36 average letters.
    int placeWidth() const;
    bool fitting_ = false;

    ResultListModel* model_ = nullptr;
    bool selectingAnchor_ = false;
    int lastSortColumn_ = 0;
    bool lastSortAscending_ = true;
    QString typed_;
    QElapsedTimer typedAt_;
    QPoint pressedAt_;
    bool pressedOnSelected_ = false;
    bool draggedSincePress_ = false;
};

} // namespace vorlix
