#pragma once
#include <memory>
#include <cstdint>
#include <string>

#include "mainwindow/RollUpPanel.h"

class QFrame;

namespace vorlix {

class JobRunner;

class THexDump;

// A match of a search for a text in the file shown: the panel marks it, and
// F3 / Shift+F3 step to the next / previous one of the same text and case rule.
struct DumpMatch {
    int64_t offset = -1; // -1: none
    int64_t length = 0;
    std::string text;
    bool caseSensitive = false;
};

// The roll-up panel under the result list that shows one file as a hex dump.
// Rolling it up or down empties it.
class HexDumpPanel : public RollUpPanel {
    Q_OBJECT
public:
    explicit HexDumpPanel(QWidget* parent);
    ~HexDumpPanel() override;

    // Shows the file, opening the panel, at the match when there is one; an empty
    // path only empties the dump.
    void ShowFile(const std::string& path, const DumpMatch& match = {});
    // A match is marked: F3 and Shift+F3 step.
    bool ShowsMatch() const;
    // Marks the next (or previous) match of the text in the file; at the last (or
    // first) one the mark stays and the computer beeps. The file is searched as a
    // job of its own, which a progress window can cancel once it shows. False when
    // no match is marked.
    bool StepMatch(bool forward);
    THexDump* View() const { return hexDumpView_; }
    // The controls in the order Tab visits them.
    QList<QWidget*> TabOrder() const;

public slots:
    void DumpOff(vorlix::RollUpPanel* panel);

private:
    void clear();

    QFrame* dumpFrame_ = nullptr;
    THexDump* hexDumpView_ = nullptr;
    std::unique_ptr<JobRunner> runner_;
    std::string path_;  // the file shown
    DumpMatch match_;       // its text and case rule
};

} // namespace vorlix
