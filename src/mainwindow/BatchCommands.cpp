#include "mainwindow/BatchCommands.h"

#include <QToolBar>
#include <QToolButton>

#include "mainwindow/WidgetHelpers.h"

namespace vorlix {

BatchCommands::BatchCommands(QToolBar& toolBar, QObject* parent)
    : QObject(parent)
{
    const struct {
        const char* name;
        const char* caption;
    } kButtons[] = {{"ToolButton3", "Schreibweise"}, {"tb5", "Erweiterung"}, {"ToolButton4", "Kopieren"},
                    {"ToolButton6", "Datum"}};
    int tag = 0;
    for (const auto& b : kButtons) {
        auto* button = new QToolButton(&toolBar);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setText(QString::fromUtf8(b.caption));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setProperty(kTagProperty, tag);
        toolBar.addWidget(button);
        buttons_[static_cast<size_t>(tag++)] = button;
    }
}

} // namespace vorlix
