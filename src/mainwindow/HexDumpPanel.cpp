#include "mainwindow/HexDumpPanel.h"

#include <QApplication>
#include <QFrame>
#include <QToolButton>
#include <QVBoxLayout>

#include "hexdump/THexDump.h"
#include "mainwindow/WidgetHelpers.h"
#include "search/TFileSearch.h"

namespace vorlix {

HexDumpPanel::HexDumpPanel(QWidget* parent)
    : RollUpPanel(QStringLiteral("Hex-Dump"), true, parent)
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
    if (!ShowsMatch())
        return false;
    // The engine's own searcher: the same text, case rule and encodings as the search.
    TFileSearch searcher;
    searcher.SetPattern(match_.text);
    searcher.SetCaseSensitive(match_.caseSensitive);
    searcher.SetFilename(path_);
    const int64_t current = hexDumpView_->MarkOffset();
    int64_t found = -1, length = 0;
    // From the start of the file either way: an encoding is told from the file's
    // beginning, and a file in UTF-16 is decoded from there.
    for (int64_t at = searcher.FindFirst(); at >= 0; at = searcher.FindNext()) {
        if (forward ? at > current : at < current) {
            found = at;
            length = searcher.MatchLength();
        }
        if (forward ? found >= 0 : at >= current)
            break;
    }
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
