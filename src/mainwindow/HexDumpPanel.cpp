#include "mainwindow/HexDumpPanel.h"

#include <QApplication>
#include <QFrame>
#include <QToolButton>
#include <QVBoxLayout>

#include "hexdump/THexDump.h"
#include "mainwindow/JobProgressWindow.h"
#include "mainwindow/JobRunner.h"
#include "mainwindow/WidgetHelpers.h"
#include "search/TFileSearch.h"

namespace vorlix {

namespace {

// A step that takes longer than this (a large file on a slow disk) shows a window
// that can cancel it.
constexpr int kProgressAfterMs = 700;

} // namespace

HexDumpPanel::HexDumpPanel(QWidget* parent)
    : RollUpPanel(QStringLiteral("Hex-Dump"), true, parent)
    , runner_(std::make_unique<JobRunner>())
{
    setObjectName(QStringLiteral("suiPanel2"));
    dumpFrame_ = WhitePanel(QStringLiteral("pnl3"), body());
    dumpFrame_->setAccessibleName(QStringLiteral("Hex-Dump"));
    auto* dump = new QVBoxLayout(body());
    dump->setContentsMargins(0, 0, 0, 0);
    dump->addWidget(dumpFrame_);

    hexDumpView_ = CreateHexDump(dumpFrame_);
    hexDumpView_->setObjectName(QStringLiteral("HexDumpView"));
    hexDumpView_->setFont(font());
    hexDumpView_->SetAddressColor(QColor(0x80, 0x00, 0x00));
    hexDumpView_->SetAnsiCharColor(QColor(0x00, 0x00, 0x80));
    clear();
    connect(this, &RollUpPanel::OnRolled, this, &HexDumpPanel::DumpOff);
    connect(hexDumpView_, &THexDump::StepMatchRequested, this, &HexDumpPanel::StepMatch);
}

HexDumpPanel::~HexDumpPanel() = default;

QList<QWidget*> HexDumpPanel::TabOrder() const
{
    return {rollButton(), hexDumpView_};
}

void HexDumpPanel::clear()
{
    hexDumpView_->ClearDump();
    hexDumpView_->setEnabled(false);
    path_.clear();
    match_ = DumpMatch{};
}

void HexDumpPanel::ShowFile(const std::string& path, const DumpMatch& match)
{
    clear();
    setCaption(QStringLiteral("Hex-Dump"));
    if (path.empty())
        return;
    if (isRolled())
        setRolled(false);
    hexDumpView_->DumpFile(path);
    hexDumpView_->setEnabled(hexDumpView_->DataLength() > 0);
    path_ = path;
    if (match.offset >= 0 && !match.text.empty()) {
        match_ = match;
        hexDumpView_->MarkBytes(match.offset, match.length);
    }
}

bool HexDumpPanel::ShowsMatch() const
{
    return !isRolled() && hexDumpView_->MarkLength() > 0 && !match_.text.empty();
}

bool HexDumpPanel::StepMatch(bool forward)
{
    if (!ShowsMatch() || runner_->Running())
        return ShowsMatch();
    const int64_t current = hexDumpView_->MarkOffset();
    int64_t found = -1, length = 0;
    JobProgressWindow progress(this, *runner_, QStringLiteral("Fundstelle suchen"), QStringLiteral("MatchProgress"),
                               kProgressAfterMs);
    Job job;
    job.Work = [&](JobSnapshot& snapshot) {
        // The engine's own searcher: the same text, case rule and encodings as the search.
        TFileSearch searcher;
        searcher.SetPattern(match_.text);
        searcher.SetCaseSensitive(match_.caseSensitive);
        searcher.WantPlace = false;
        searcher.OnPoll = [&snapshot] { return !snapshot.Cancel; };
        searcher.SetFilename(path_);
        // From the start of the file either way: an encoding is told from the file's
        // beginning, and a file in UTF-16 is decoded from there.
        for (int64_t at = searcher.FindFirst(); at >= 0 && !snapshot.Cancel; at = searcher.FindNext()) {
            if (forward ? at > current : at < current) {
                found = at;
                length = searcher.MatchLength();
            }
            if (forward ? found >= 0 : at >= current)
                break;
        }
    };
    job.Show = [&](JobSnapshot&) { return progress.Update(QStringLiteral("Die nächste Fundstelle wird gesucht …"), 0, 0); };
    runner_->Run(job);
    progress.Close();
    if (runner_->Snapshot().Cancel)
        return true; // the mark stays where it was
    if (found < 0) {
        QApplication::beep(); // no wrap: the end of the file is worth knowing
        return true;
    }
    hexDumpView_->MarkBytes(found, length);
    return true;
}

void HexDumpPanel::DumpOff(RollUpPanel*)
{
    clear();
}

} // namespace vorlix
