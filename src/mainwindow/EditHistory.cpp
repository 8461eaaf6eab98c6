/*
 * Attaches a recent-entries list to a QLineEdit: a QStringListModel shown through a completer used
 * only as a popup, and an event filter on the edit's keys. Alt+Down opens the popup. Plain Up and
 * Down step through the model while the popup is hidden. stepped_ is -1 while the edit shows what
 * the user typed; step saves that text in typed_ before leaving it. Typing, Record, Clear and a
 * pick from the popup reset stepped_ to -1.
 */
#include "mainwindow/EditHistory.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>

namespace vorlix {

EditHistory::EditHistory(QLineEdit& edit)
    : QObject(&edit)
    , edit_(edit)
{
    model_ = new QStringListModel(this);
    completer_ = new QCompleter(model_, this);
    // Unfiltered: the popup lists every entry, whatever the edit holds.
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setCaseSensitivity(Qt::CaseSensitive);
    // Not the edit's own completer: that would open the list at every key typed.
    completer_->setWidget(&edit_);
    completer_->popup()->setAccessibleName(QStringLiteral("Verlauf"));
    connect(completer_, qOverload<const QString&>(&QCompleter::activated), this, &EditHistory::take);
    // textEdited fires only for the user's typing, not for setText, so stepping does not reset
    // itself.
    connect(&edit_, &QLineEdit::textEdited, this, [this] { stepped_ = -1; });
    edit_.setAccessibleDescription(QStringLiteral("Alt+Pfeil nach unten zeigt die letzten Eingaben, Pfeil nach oben und unten blättert durch sie"));
    edit_.installEventFilter(this);
}

void EditHistory::Record(const QString& text)
{
    stepped_ = -1;
    if (text.isEmpty())
        return;
    QStringList entries = model_->stringList();
    entries.removeAll(text);
    entries.prepend(text);
    while (entries.size() > kMaxEntries)
        entries.removeLast();
    model_->setStringList(entries);
}

QStringList EditHistory::Entries() const
{
    return model_->stringList();
}

void EditHistory::SetEntries(const QStringList& entries)
{
    Clear();
    // Walked backwards so the first given ends up first; Record drops duplicates and cuts to
    // kMaxEntries.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        Record(*it);
}

void EditHistory::Clear()
{
    stepped_ = -1;
    model_->setStringList({});
}

void EditHistory::ShowList()
{
    if (model_->rowCount() == 0)
        return;
    // An empty prefix, so complete() shows the whole list.
    completer_->setCompletionPrefix(QString());
    completer_->complete();
}

QAbstractItemView* EditHistory::List() const
{
    return completer_->popup();
}

bool EditHistory::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &edit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked so that the keypad's arrow keys act like the main ones.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Down && mods == Qt::AltModifier) {
            ShowList();
            return true;
        }
        // Only while the popup is hidden, because an open popup uses the arrows for its own rows.
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && mods == Qt::NoModifier && !List()->isVisible()
            && model_->rowCount() > 0) {
            step(key->key() == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void EditHistory::step(int by)
{
    const int last = model_->rowCount() - 1;
    // With 3 entries, last is 2. From -1, Up gives 0. Up at 2 clamps to 2 and returns unchanged.
    // Down from 0 gives -1 and brings back typed_.
    const int next = std::clamp(stepped_ + by, -1, last);
    if (next == stepped_)
        return;
    if (stepped_ == -1)
        typed_ = edit_.text();
    stepped_ = next;
    edit_.setText(stepped_ == -1 ? typed_ : model_->stringList().at(stepped_));
}

void EditHistory::take(const QString& entry)
{
    edit_.setText(entry);
    stepped_ = -1;
}

} // namespace vorlix
