#pragma once
#include <QString>

#include <QList>

class QAction;
class QFrame;
class QMenu;
class QStatusBar;
class QWidget;

namespace vorlix {

// The property that tells apart the controls one handler serves (the criteria
// edits, the batch buttons).
inline constexpr char kTagProperty[] = "Tag";

// The hint shows at the mouse pointer and in the status bar.
void SetHint(QWidget* widget, const QString& hint);
// A panel with a white background.
QFrame* WhitePanel(const QString& objectName, QWidget* parent);
// A menu item that tests and the settings find by its name.
QAction* MenuItem(QMenu* menu, const char* objectName, const QString& caption);
// Tab visits the widgets in this order, Shift+Tab back.
void ChainTabOrder(const QList<QWidget*>& widgets);
// The status bar's message (the hint under the mouse) becomes its accessible
// description, so screen readers can read it and hear of its changes.
void ExposeStatusMessages(QStatusBar* bar);

} // namespace vorlix
