#pragma once
#include <string>

#include "mainwindow/RollUpPanel.h"

class QFrame;

namespace vorlix {

class THexDump;

// The roll-up panel under the result list that shows one file as a hex dump.
// Rolling it up or down empties it.
class HexDumpPanel : public RollUpPanel {
    Q_OBJECT
public:
    explicit HexDumpPanel(QWidget* parent);

    // Shows the file, opening the panel; an empty path only empties the dump.
    void ShowFile(const std::string& path);
    THexDump* View() const { return hexDumpView_; }
    // The controls in the order Tab visits them.
    QList<QWidget*> TabOrder() const;

public slots:
    void DumpOff(vorlix::RollUpPanel* panel);

private:
    void clear();

    QFrame* dumpFrame_ = nullptr;
    THexDump* hexDumpView_ = nullptr;
};

} // namespace vorlix
