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

// Adapts the rows; builds a cell's text only when the view asks for it.
class PathReasonModel : public QAbstractTableModel {
public:
    PathReasonModel(const PathReasons& rows, QObject* parent)
        : QAbstractTableModel(parent)
        , rows_(rows)
    {
    }
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows_.Count);
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        const size_t row = static_cast<size_t>(index.row());
        return ShownText(index.column() == 0 ? rows_.Path(row) : rows_.Reason(row));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == 0 ? QStringLiteral("Pfad") : QStringLiteral("Grund");
    }

private:
    const PathReasons& rows_;
};

PathReasons RowsOf(const SkipReport& report)
{
    return {report.Count(), [&report](size_t row) -> std::string_view { return report.Items()[row].path; },
            [&report](size_t row) { return SkipReasonText(report.Items()[row].reason); }};
}

// One "path TAB reason" line per row.
std::string ListText(const PathReasons& rows)
{
    std::string text;
    for (size_t row = 0; row < rows.Count; ++row) {
        text += rows.Path(row);
        text += '\t';
        text += rows.Reason(row);
        text += '\n';
    }
    return text;
}

} // namespace

SkippedList::SkippedList(const SkipReport& report, QWidget* parent)
    : SkippedList(RowsOf(report),
                  {QStringLiteral("Nicht durchsucht"), QStringLiteral("Diese Ordner und Dateien konnten nicht durchsucht werden:"),
                   QStringLiteral("Nicht durchsuchte Ordner und Dateien")},
                  parent)
{
}

SkippedList::SkippedList(PathReasons rows, const PathReasonTexts& texts, QWidget* parent)
    : QDialog(parent)
    , rows_(std::move(rows))
{
    setObjectName(QStringLiteral("frmSkipped"));
    setWindowTitle(texts.Title);
    resize(700, 400);

    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(texts.Heading, this);
    label->setObjectName(QStringLiteral("lblSkipped"));
    layout->addWidget(label);

    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("lvSkipped"));
    table_->setAccessibleName(texts.AccessibleName);
    table_->setModel(new PathReasonModel(rows_, table_));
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
    if (!WriteConfirmedFile(QFile::encodeName(*name).toStdString(), ListText(rows_)))
        MsgInfo(QStringLiteral("Die Liste konnte nicht gespeichert werden."));
}

} // namespace vorlix
