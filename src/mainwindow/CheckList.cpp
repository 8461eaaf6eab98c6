/*
 * Gives each item of a CheckList its own accessibility object with the check-box role. Through
 * this object a screen reader reads the item's name, state and position, and its toggle action
 * flips the tick. A factory is installed once per process and builds CheckListAccessible for every
 * CheckList. That object creates the item objects lazily, by row, and keeps them registered with
 * Qt. The list's itemChanged signal reports every tick change, whatever caused it, as a state
 * change of the matching item.
 */
#include "mainwindow/CheckList.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include <vector>

namespace vorlix {

namespace {

// One item of a CheckList as a check box.
class CheckItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    CheckItemAccessible(CheckList* list, int row)
        : list_(list)
        , row_(row)
    {
    }

    // QPointer turns null when the list is destroyed, so an item object that outlives its list
    // reports itself invalid instead of touching the list.
    bool isValid() const override { return list_ && row_ < list_->count(); }
    // An item is not a QObject, so there is no object to return.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return list_ ? QAccessible::queryAccessibleInterface(list_.data()) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::CheckBox; }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        // Only the name is given, trimmed of surrounding blanks; every other text kind is empty.
        return item()->text().trimmed();
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // visualItemRect is in viewport coordinates, while accessibility wants screen coordinates,
        // so the rectangle's corner is mapped through the viewport.
        const QRect r = list_->visualItemRect(item());
        return QRect(list_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.checkable = true;
        s.checked = item()->checkState() == Qt::Checked;
        s.focusable = true;
        s.focused = list_->hasFocus() && list_->currentRow() == row_;
        s.disabled = !list_->isEnabled() || !(item()->flags() & Qt::ItemIsEnabled);
        // An item scrolled out of the viewport counts as invisible even while the list itself is
        // shown.
        s.invisible = !list_->isVisible() || !list_->viewport()->rect().intersects(list_->visualItemRect(item()));
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Only the action interface is offered, which is what lets a screen reader toggle the
        // item.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {toggleAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& actionName) override
    {
        // As a click: only on an item the user could click.
        if (actionName != toggleAction() || state().disabled)
            return;
        // Setting the check state emits itemChanged, so the constructor's handler also announces
        // this change.
        item()->setCheckState(item()->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }

private:
    // Valid only while isValid holds; every caller checks that first.
    QListWidgetItem* item() const { return list_->item(row_); }

    QPointer<CheckList> list_;
    int row_;
};

class CheckListAccessible : public QAccessibleWidget {
public:
    explicit CheckListAccessible(CheckList* list)
        : QAccessibleWidget(list, QAccessible::List)
    {
    }
    // The item objects were registered with Qt and are found by id, so they are deleted by id
    // here.
    ~CheckListAccessible() override
    {
        for (QAccessible::Id id : items_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return list()->count(); }

    // Creates objects for every missing row up to index, each for its own row number: child(3) on
    // an empty cache creates rows 0 to 3. The cache is indexed by row.
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= list()->count())
            return nullptr;
        while (int(items_.size()) <= index)
            items_.push_back(QAccessible::registerAccessibleInterface(new CheckItemAccessible(list(), int(items_.size()))));
        return QAccessible::accessibleInterface(items_[size_t(index)]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (size_t i = 0; i < items_.size(); ++i)
            if (QAccessible::accessibleInterface(items_[i]) == child)
                return int(i);
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Screen coordinates are mapped into the viewport before the item under the point is
        // looked up.
        const QListWidgetItem* item = list()->itemAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        return item ? child(list()->row(item)) : nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        // With no current row, currentRow is -1 and child returns null.
        return list()->hasFocus() ? child(list()->currentRow()) : nullptr;
    }

private:
    CheckList* list() const { return static_cast<CheckList*>(widget()); }

    mutable std::vector<QAccessible::Id> items_;
};

QAccessibleInterface* CheckListFactory(const QString& className, QObject* object)
{
    // The class name is matched as the meta-object gives it, including the namespace.
    if (className == QLatin1String("vorlix::CheckList") && object && object->isWidgetType())
        return new CheckListAccessible(static_cast<CheckList*>(object));
    return nullptr;
}

} // namespace

CheckList::CheckList(QWidget* parent)
    : QListWidget(parent)
{
    // The static initializer runs only once, so the factory is installed a single time however
    // many lists are built.
    static const bool installed = [] {
        QAccessible::installFactory(CheckListFactory);
        return true;
    }();
    (void)installed;
    // A tick, by mouse, key or screen reader, is a change of the item's state.
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // Without an active assistive tool, no event is sent.
        if (!QAccessible::isActive())
            return;
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this);
        QAccessibleInterface* box = list ? list->child(row(item)) : nullptr;
        if (!box)
            return;
        QAccessible::State changed;
        // Only the checked flag is marked as changed; the item's new value is read from its
        // state().
        changed.checked = true;
        QAccessibleStateChangeEvent event(box, changed);
        QAccessible::updateAccessibility(&event);
    });
}

QListWidgetItem* CheckList::AddCheckItem(const QString& text, const QVariant& data)
{
    auto* item = new QListWidgetItem(text, this);
    if (data.isValid())
        item->setData(Qt::UserRole, data);
    // The flags leave out selection, so items can be ticked but never selected.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    return item;
}

} // namespace vorlix
