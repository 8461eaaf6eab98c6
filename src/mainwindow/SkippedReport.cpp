#include "mainwindow/SkippedReport.h"

#include <QLabel>
#include <QStatusBar>
#include <QToolButton>

#include "common/Formatting.h"
#include "mainwindow/SkippedList.h"
#include "mainwindow/WidgetHelpers.h"
#include "search/Tmfs.h"

namespace vorlix {

SkippedReport::SkippedReport(QStatusBar& bar, std::function<const Tmfs*()> store, QWidget& window)
    : QObject(&window)
    , store_(std::move(store))
    , window_(window)
{
    item_ = new QToolButton(&bar);
    item_->setObjectName(QStringLiteral("sbSkipped"));
    item_->setAutoRaise(true);
    // It reads like a link, so that it is seen to open something.
    item_->setCursor(Qt::PointingHandCursor);
    QFont font = item_->font();
    font.setUnderline(true);
    item_->setFont(font);
    item_->setAccessibleName(QStringLiteral("Nicht durchsucht"));
    SetHint(item_, QStringLiteral("Ordner und Dateien, die nicht durchsucht werden konnten, mit dem Grund"));
    item_->hide();
    incomplete_ = new QLabel(QStringLiteral("Liste unvollständig: Suche abgebrochen"), &bar);
    incomplete_->setObjectName(QStringLiteral("sbIncomplete"));
    SetHint(incomplete_, QStringLiteral("Die Suche wurde abgebrochen; weitere Dateien können die Kriterien erfüllen"));
    incomplete_->hide();
    bar.addPermanentWidget(incomplete_);
    bar.addPermanentWidget(item_);
    connect(item_, &QToolButton::clicked, this, &SkippedReport::ShowList);
}

void SkippedReport::Update()
{
    const Tmfs* store = store_();
    const size_t count = store ? store->Skipped().Count() : 0;
    item_->setText(QString::fromStdString(Int64ToGroupedStr(static_cast<int64_t>(count))) + QStringLiteral(" nicht durchsucht"));
    item_->setVisible(count > 0);
    // The store keeps its cancel until its next run; a search within its hits keeps the gap.
    incomplete_->setVisible(store && store->CancelSearch);
}

void SkippedReport::ShowList()
{
    const Tmfs* store = store_();
    if (!store || store->Skipped().Empty())
        return;
    SkippedList list(store->Skipped(), &window_);
    list.exec();
}

} // namespace vorlix
