#pragma once
#include <QListWidget>

namespace vorlix {

// A list of check boxes (the attribute list, the drive list). Screen readers see
// each item as a check box that reports its state and toggles through the
// accessibility action as a click on it does; Qt's own items report the check
// but their action selects the row.
class CheckList : public QListWidget {
    Q_OBJECT
public:
    explicit CheckList(QWidget* parent = nullptr);

    // Adds an unticked item; data goes under Qt::UserRole when valid.
    QListWidgetItem* AddCheckItem(const QString& text, const QVariant& data = {});
};

} // namespace vorlix
