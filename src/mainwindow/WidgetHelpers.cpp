/*
 * Small stateless helpers for building the main window's widgets. They cover hints shown as both
 * tooltip and status text, a white panel, named menu actions, chained tab order, and status
 * messages mirrored into the accessible description.
 */
#include "mainwindow/WidgetHelpers.h"

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QStatusBar>

namespace vorlix {

void SetHint(QWidget* widget, const QString& hint)
{
    widget->setToolTip(hint);
    widget->setStatusTip(hint);
}

QFrame* WhitePanel(const QString& objectName, QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setObjectName(objectName);
    // Without auto-fill the palette's Window colour is not painted, so the white would not show.
    f->setAutoFillBackground(true);
    QPalette pal = f->palette();
    pal.setColor(QPalette::Window, Qt::white);
    f->setPalette(pal);
    return f;
}

QAction* MenuItem(QMenu* menu, const char* objectName, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(objectName));
    return a;
}

void ChainTabOrder(const QList<QWidget*>& widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        // A null entry is skipped and its neighbours are joined, so {a, null, b} puts b right
        // after a.
        if (!w)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void ExposeStatusMessages(QStatusBar* bar)
{
    QObject::connect(bar, &QStatusBar::messageChanged, bar,
                     [bar](const QString& message) { bar->setAccessibleDescription(message); });
}

} // namespace vorlix
