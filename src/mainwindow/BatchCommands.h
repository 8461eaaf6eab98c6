#pragma once
#include <array>

#include <QObject>

class QToolBar;
class QToolButton;

namespace vorlix {

// The tool bar's batch buttons on the selected hits: case of the names, extension,
// copy into folders, time stamps. Tag 0 to 3 tells them apart.
class BatchCommands : public QObject {
    Q_OBJECT
public:
    BatchCommands(QToolBar& toolBar, QObject* parent);

private:
    std::array<QToolButton*, 4> buttons_{};
};

} // namespace vorlix
