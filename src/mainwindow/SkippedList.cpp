#include "mainwindow/SkippedList.h"

#include <QAbstractTableModel>
#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "dialogs/MessageDialogs.h"
#include "dialogs/SaveListDialog.h"
#include "mainwindow/TextBytes.h"
#include "platform/FileWriting.h"
#include "search/SkipReport.h"

namespace vorlix {

namespace {

// Adapts the report; builds a cell's text only when the view asks for it.
class SkippedModel : public QAbstractTableModel {
public:
    explicit SkippedModel(const SkipReport& report, QObject* parent)
        : QAbstractTableModel(parent)
        , report_(report)
    {
    }
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(report_.Count());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        const SkippedItem& item = report_.Items()[static_cast<size_t>(index.row())];
        return index.column() == 0 ? ShownText(item.path) : ShownText(SkipReasonText(item.reason));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == 0 ? QStringLiteral("Pfad") : QStringLiteral("Grund");
    }

private:
    const SkipReport& report_;
};

} // namespace

SkippedList::SkippedList(const SkipReport& report, QWidget* parent)
    : QDialog(parent)
    , report_(report)
{
    setObjectName(QStringLiteral("frmSkipped"));
    setWindowTitle(QStringLiteral("Nicht durchsucht"));
    resize(700, 400);

    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Diese Ordner und Dateien konnten nicht durchsucht werden:"), this);
    label->setObjectName(QStringLiteral("lblSkipped"));
    layout->addWidget(label);

    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("lvSkipped"));
    table_->setAccessibleName(QStringLiteral("Nicht durchsuchte Ordner und Dateien"));
    table_->setModel(new SkippedModel(report, table_));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    label->setBuddy(table_);
    layout->addWidget(table_, 1);

    auto* buttons = new QDialogButtonBox(this);
    auto* save = buttons->addButton(QStringLiteral("Liste speichern"), QDialogButtonBox::ActionRole);
    save->setObjectName(QStringLiteral("btnSave"));
    auto* close = buttons->addButton(QStringLiteral("Schließen"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    layout->addWidget(buttons);
    connect(save, &QPushButton::clicked, this, &SkippedList::SaveList);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void SkippedList::SaveList()
{
    const std::optional<QString> name = AskSaveListName(this, QStringLiteral("Liste speichern"));
    if (!name)
        return;
    // The chosen name as the file system spells it, also when it is no UTF-8.
    if (!WriteFileAtomically(QFile::encodeName(*name).toStdString(), report_.Text()))
        MsgInfo(QStringLiteral("Die Liste konnte nicht gespeichert werden."));
}

} // namespace vorlix
