// The main window's result list handlers and its hex dump panel.
#include <QHeaderView>

#include "hexdump/THexDump.h"
#include "mainwindow/ResultListModel.h"
#include "mainwindow/ResultListView.h"
#include "mainwindow/RollUpPanel.h"
#include "mainwindow/TfrmVorlix.h"
#include "search/Tmfs.h"

namespace vorlix {

void TfrmVorlix::iListView1ColumnClick(int column)
{
    if (column == LastSortColumn)
        LastSortAscending = !LastSortAscending;
    else
        LastSortAscending = true;
    LastSortColumn = column;
    mfs->SortByColumn(column, LastSortAscending);
    lv1Model->SetItemCount(mfs->Count());
    lv1->viewport()->update();
}

void TfrmVorlix::ListView1SelectItem()
{
    if (!suiPanel2->isRolled())
        DoDump();
}

void TfrmVorlix::iOPenStdClick()
{
    // Opening a hit with its default application comes with the file actions.
}

void TfrmVorlix::iHexDumpClick()
{
    HexDumpView->ClearDump();
    HexDumpView->setEnabled(false);
    suiPanel2->setCaption(QStringLiteral("Hex-Dump"));
    const int row = lv1->FirstSelectedRow();
    if (row < 0 || !mfs || row >= mfs->Count())
        return;
    if (suiPanel2->isRolled())
        suiPanel2->setRolled(false);
    // The path from the store, never from the shown text: names need not be UTF-8.
    HexDumpView->DumpFile(mfs->GetFullPath(row));
    HexDumpView->setEnabled(HexDumpView->DataLength() > 0);
}

void TfrmVorlix::DoDump()
{
    iHexDumpClick();
}

void TfrmVorlix::DumpOff(RollUpPanel*)
{
    HexDumpView->ClearDump();
    HexDumpView->setEnabled(false);
}

} // namespace vorlix
