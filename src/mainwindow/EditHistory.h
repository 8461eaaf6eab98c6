#pragma once
#include <QObject>
#include <QStringList>

class QAbstractItemView;
class QCompleter;
class QLineEdit;
class QStringListModel;

namespace vorlix {

// The last distinct entries of a criteria edit, most recent first: Alt+Down
// shows them in a drop-down, and Up and Down step through them as a shell does
// while no drop-down is open. The edit stays a plain line edit; this only
// watches its keys.
class EditHistory : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxEntries = 20;

    // Belongs to the edit.
    explicit EditHistory(QLineEdit& edit);

    // Puts text first; the same text further down moves up, an empty one is not kept.
    void Record(const QString& text);
    QStringList Entries() const;
    // Taken as if recorded from the last to the first: distinct, at most kMaxEntries.
    void SetEntries(const QStringList& entries);
    void Clear();

    // The drop-down with every entry, below the edit; nothing when there is none.
    void ShowList();
    QAbstractItemView* List() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One entry older (+1) or newer (-1); past the newest the text typed comes back.
    void step(int by);
    void take(const QString& entry);

    QLineEdit& edit_;
    QStringListModel* model_ = nullptr;
    QCompleter* completer_ = nullptr;
    int stepped_ = -1; // the entry Up and Down put into the edit; -1: the text typed
    QString typed_;
};

} // namespace vorlix
