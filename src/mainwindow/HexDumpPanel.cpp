#include "mainwindow/HexDumpPanel.h"

#include <QFrame>
#include <QToolButton>
#include <QVBoxLayout>

#include "hexdump/THexDump.h"
#include "mainwindow/WidgetHelpers.h"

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
}

QList<QWidget*> HexDumpPanel::TabOrder() const
{
    return {rollButton(), hexDumpView_};
}

void HexDumpPanel::clear()
{
    hexDumpView_->ClearDump();
    hexDumpView_->setEnabled(false);
}

void HexDumpPanel::ShowFile(const std::string& path)
{
    clear();
    setCaption(QStringLiteral("Hex-Dump"));
    if (path.empty())
        return;
    if (isRolled())
        setRolled(false);
    hexDumpView_->DumpFile(path);
    hexDumpView_->setEnabled(hexDumpView_->DataLength() > 0);
}

void HexDumpPanel::DumpOff(RollUpPanel*)
{
    clear();
}

} // namespace vorlix
