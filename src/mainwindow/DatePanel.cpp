#include "mainwindow/DatePanel.h"

#include <algorithm>
#include <array>
#include <optional>
#include <tuple>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QToolButton>

#include "mainwindow/WidgetHelpers.h"

namespace vorlix {

namespace {

// In the order of DateKind.
const std::array<const char*, 4> kKindCaptions = {"Geändert", "Status geändert", "Letzter Zugriff", "Erstellt"};

struct QuickEntry {
    QuickDate choice;
    const char* caption;
};
const QuickEntry kQuickChoices[] = {
    {QuickDate::Today, "heute"},
    {QuickDate::Yesterday, "gestern"},
    {QuickDate::Last7Days, "letzte 7 Tage"},
    {QuickDate::Last30Days, "letzte 30 Tage"},
    {QuickDate::ThisYear, "dieses Jahr"},
    {QuickDate::OlderThanAYear, "älter als 1 Jahr"},
};

const QDate kFirstDay(1900, 1, 1);
const QDate kLastDay(9999, 12, 31);
const QString kDayFormat = QStringLiteral("dd.MM.yyyy");

// The local day of a time, cut to the pickers' range.
QDate DayOf(int64_t seconds)
{
    const int64_t first = kFirstDay.startOfDay().toSecsSinceEpoch();
    const int64_t last = kLastDay.endOfDay().toSecsSinceEpoch();
    return QDateTime::fromSecsSinceEpoch(std::clamp(seconds, first, last)).date();
}

struct DayRange {
    std::optional<QDate> from;
    std::optional<QDate> to;
};

// A span that reaches up to today leaves "bis" open, so a file dated ahead by
// another machine's clock still counts as recent.
DayRange QuickRange(QuickDate choice, QDate today)
{
    switch (choice) {
    case QuickDate::Today:
        return {today, today};
    case QuickDate::Yesterday:
        return {today.addDays(-1), today.addDays(-1)};
    case QuickDate::Last7Days:
        return {today.addDays(-6), std::nullopt};
    case QuickDate::Last30Days:
        return {today.addDays(-29), std::nullopt};
    case QuickDate::ThisYear:
        return {QDate(today.year(), 1, 1), std::nullopt};
    case QuickDate::OlderThanAYear:
        return {std::nullopt, today.addYears(-1)};
    }
    return {};
}

} // namespace

DateWindow DateWindowOf(const DateInputs& in)
{
    DateWindow w;
    if (in.panelRolled)
        return w;
    w.Which = in.which;
    QDate from = in.from, to = in.to;
    // Days given the wrong way round are put in order, as the sizes are; the
    // engine would take such a window for an empty one.
    if (in.fromOn && in.toOn && from > to)
        std::swap(from, to);
    // From the start of the one day to the start of the day after; a day is not
    // always 24 hours long.
    if (in.fromOn && from.isValid())
        w.From = from.startOfDay().toSecsSinceEpoch();
    if (in.toOn && to.isValid())
        w.To = to.addDays(1).startOfDay().toSecsSinceEpoch() - 1;
    return w.Active() ? w : DateWindow{};
}

DateInputs DateInputsOf(const DateWindow& window, const DateInputs& current)
{
    DateInputs in = current;
    in.panelRolled = !window.Active();
    in.which = window.Which;
    in.fromOn = window.From.has_value();
    in.toOn = window.To.has_value();
    if (window.From)
        in.from = DayOf(*window.From);
    if (window.To)
        in.to = DayOf(*window.To);
    return in;
}

DatePanel::DatePanel(QWidget* parent)
    : RollUpPanel(QStringLiteral("Datum"), true, parent)
{
    setObjectName(QStringLiteral("suiPanelDate"));
    buildControls();
    layOut();
    enableDays();
    fitWidth();
    connect(this, &RollUpPanel::OnRolled, this, &DatePanel::fitWidth);
}

void DatePanel::buildControls()
{
    kindBox_ = new QComboBox(body());
    kindBox_->setObjectName(QStringLiteral("cbDateKind"));
    for (const char* caption : kKindCaptions)
        kindBox_->addItem(QString::fromUtf8(caption));
    kindBox_->setAccessibleName(QStringLiteral("Welche Zeit der Datei"));
    SetHint(kindBox_, QStringLiteral("Welche Zeit der Datei zählt; „Erstellt“ kennt nicht jedes Dateisystem"));

    const QLocale german(QLocale::German, QLocale::Germany);
    auto bound = [this, &german](const char* boxName, const QString& text, const char* editName, const QString& what) {
        auto* box = new QCheckBox(text, body());
        box->setObjectName(QString::fromLatin1(boxName));
        box->setAccessibleName(what + QStringLiteral(" beachten"));
        auto* edit = new QDateEdit(QDate::currentDate(), body());
        edit->setObjectName(QString::fromLatin1(editName));
        edit->setLocale(german);
        edit->setDisplayFormat(kDayFormat);
        edit->setCalendarPopup(true);
        edit->setDateRange(kFirstDay, kLastDay);
        edit->setAccessibleName(what);
        connect(box, &QCheckBox::toggled, this, &DatePanel::boundsEdited);
        connect(edit, &QDateEdit::dateChanged, this, &DatePanel::boundsEdited);
        return std::pair{box, edit};
    };
    std::tie(fromBox_, fromEdit_) = bound("cbDateFrom", QStringLiteral("von"), "deDateFrom", QStringLiteral("Datum von"));
    std::tie(toBox_, toEdit_) = bound("cbDateTo", QStringLiteral("bis"), "deDateTo", QStringLiteral("Datum bis"));
    SetHint(fromBox_, QStringLiteral("Nur Dateien ab diesem Tag"));
    SetHint(toBox_, QStringLiteral("Nur Dateien bis einschließlich diesem Tag"));

    quickBox_ = new QComboBox(body());
    quickBox_->setObjectName(QStringLiteral("cbDateQuick"));
    quickBox_->addItem(QStringLiteral("Zeitraum wählen …"));
    for (const QuickEntry& q : kQuickChoices)
        quickBox_->addItem(QString::fromUtf8(q.caption), static_cast<int>(q.choice));
    quickBox_->setAccessibleName(QStringLiteral("Zeitraum"));
    SetHint(quickBox_, QStringLiteral("Setzt von und bis auf einen üblichen Zeitraum"));
    connect(quickBox_, &QComboBox::activated, this, &DatePanel::quickChosen);
}

void DatePanel::layOut()
{
    auto* grid = new QGridLayout(body());
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(1);
    grid->addWidget(kindBox_, 0, 0, 1, 2);
    grid->addWidget(fromBox_, 1, 0);
    grid->addWidget(fromEdit_, 1, 1);
    grid->addWidget(toBox_, 2, 0);
    grid->addWidget(toEdit_, 2, 1);
    grid->addWidget(quickBox_, 3, 0, 1, 2);
    grid->setRowStretch(4, 1);
}

void DatePanel::fitWidth()
{
    const int button = 18 + 22; // roll button, header margins and spacing
    const int header = fontMetrics().horizontalAdvance(QStringLiteral("Datum egal")) + button;
    setFixedWidth(isRolled() ? header : std::max(header, body()->layout()->sizeHint().width() + 2 * frameWidth() + 2));
}

QList<QWidget*> DatePanel::TabOrder() const
{
    return {rollButton(), kindBox_, fromBox_, fromEdit_, toBox_, toEdit_, quickBox_};
}

DateInputs DatePanel::Inputs() const
{
    DateInputs in;
    in.panelRolled = isRolled();
    in.which = static_cast<DateKind>(std::clamp(kindBox_->currentIndex(), 0, static_cast<int>(kKindCaptions.size()) - 1));
    in.fromOn = fromBox_->isChecked();
    in.from = fromEdit_->date();
    in.toOn = toBox_->isChecked();
    in.to = toEdit_->date();
    return in;
}

void DatePanel::SetInputs(const DateInputs& in)
{
    kindBox_->setCurrentIndex(static_cast<int>(in.which));
    fromBox_->setChecked(in.fromOn);
    if (in.from.isValid())
        fromEdit_->setDate(in.from);
    toBox_->setChecked(in.toOn);
    if (in.to.isValid())
        toEdit_->setDate(in.to);
    setRolled(in.panelRolled);
}

void DatePanel::ApplyQuickChoice(QuickDate choice, QDate today)
{
    const DayRange range = QuickRange(choice, today);
    applyingQuick_ = true;
    fromBox_->setChecked(range.from.has_value());
    if (range.from)
        fromEdit_->setDate(*range.from);
    toBox_->setChecked(range.to.has_value());
    if (range.to)
        toEdit_->setDate(*range.to);
    applyingQuick_ = false;
    enableDays();
}

void DatePanel::quickChosen(int index)
{
    if (index <= 0)
        return;
    ApplyQuickChoice(static_cast<QuickDate>(quickBox_->itemData(index).toInt()), QDate::currentDate());
}

void DatePanel::boundsEdited()
{
    enableDays();
    // A day set by hand is no quick choice any more.
    if (!applyingQuick_)
        quickBox_->setCurrentIndex(0);
}

void DatePanel::enableDays()
{
    fromEdit_->setEnabled(fromBox_->isChecked());
    toEdit_->setEnabled(toBox_->isChecked());
}

} // namespace vorlix
