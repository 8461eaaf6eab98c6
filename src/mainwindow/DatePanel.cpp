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
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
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

// What may still become a day as more is typed: up to two digits of the day
// and of the month, each ended by a dot, and up to four of the year; or up to
// eight digits without dots.
bool MayBecomeDay(const QString& text)
{
    static const QRegularExpression partial(QStringLiteral("^(\\d{0,2}(\\.\\d{0,2}(\\.\\d{0,4})?)?|\\d{0,8})$"));
    return partial.match(text).hasMatch();
}

} // namespace

std::optional<QDate> DayOfTypedText(const QString& typed)
{
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
    static const QRegularExpression digits(QStringLiteral("^(\\d{2})(\\d{2})(\\d{4})$"));
    const QString text = typed.trimmed();
    QRegularExpressionMatch m = dotted.match(text);
    if (!m.hasMatch())
        m = digits.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate day(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!day.isValid() || day < kFirstDay || day > kLastDay)
        return std::nullopt;
    return day;
}

DayEdit::DayEdit(const QString& what, QWidget* parent)
    : QDateEdit(QDate::currentDate(), parent)
    , what_(what)
{
    setLocale(QLocale(QLocale::German, QLocale::Germany));
    setDisplayFormat(kDayFormat);
    setCalendarPopup(true);
    setDateRange(kFirstDay, kLastDay);
}

QString DayEdit::Problem() const
{
    const QString text = lineEdit()->text();
    if (DayOfTypedText(text))
        return {};
    return QStringLiteral("„%1“ ist kein Datum: bei „%2“ bitte einen Tag wie 29.03.2026 eingeben").arg(text, what_);
}

QValidator::State DayEdit::validate(QString& input, int& pos) const
{
    if (const std::optional<QDate> day = DayOfTypedText(input)) {
        // Shown in the field's own form, so that the arrow keys find its parts.
        input = day->toString(kDayFormat);
        pos = static_cast<int>(input.size());
        return QValidator::Acceptable;
    }
    return MayBecomeDay(input.trimmed()) || input.trimmed().isEmpty() ? QValidator::Intermediate : QValidator::Invalid;
}

void DayEdit::fixup(QString& /*input*/) const
{
    // A text that is no day is left as typed: it is said, not replaced.
}

QDateTime DayEdit::dateTimeFromText(const QString& text) const
{
    const std::optional<QDate> day = DayOfTypedText(text);
    return day ? day->startOfDay() : date().startOfDay();
}

void DayEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const bool typing = plain && typed.size() == 1 && (typed[0].isDigit() || typed[0] == QLatin1Char('.'));
    const int key = event->key();
    const bool editing = key == Qt::Key_Backspace || key == Qt::Key_Delete || key == Qt::Key_Left
        || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End;
    if (typing || editing) {
        // A whole day is replaced by what is typed over it, wherever the cursor stands.
        if (typing && !lineEdit()->hasSelectedText() && DayOfTypedText(lineEdit()->text()))
            lineEdit()->selectAll();
        // The line as a whole, not Qt's sections: a dot is a dot.
        lineEdit()->event(event);
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !Problem().isEmpty()) {
        emit Unreadable(Problem());
        event->ignore(); // the criteria panel starts the search, which refuses it
        return;
    }
    QDateEdit::keyPressEvent(event);
}

void DayEdit::focusInEvent(QFocusEvent* event)
{
    QDateEdit::focusInEvent(event);
    // Reached by the keyboard, the whole date is selected: typing replaces it.
    if (event->reason() != Qt::MouseFocusReason && Problem().isEmpty())
        lineEdit()->selectAll();
}

void DayEdit::focusOutEvent(QFocusEvent* event)
{
    const QString problem = Problem();
    if (problem.isEmpty()) {
        QDateEdit::focusOutEvent(event);
        return;
    }
    // Qt would put the last day back; the text stays as typed, and is said.
    QWidget::focusOutEvent(event);
    lineEdit()->event(event);
    emit Unreadable(problem);
}

bool DayEdit::focusNextPrevChild(bool next)
{
    // Tab leaves the field as it leaves every other control.
    return QWidget::focusNextPrevChild(next);
}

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

    auto bound = [this](const char* boxName, const QString& text, const char* editName, const QString& what) {
        auto* box = new QCheckBox(text, body());
        box->setObjectName(QString::fromLatin1(boxName));
        box->setAccessibleName(what + QStringLiteral(" beachten"));
        auto* edit = new DayEdit(text, body());
        edit->setObjectName(QString::fromLatin1(editName));
        edit->setAccessibleName(what);
        connect(box, &QCheckBox::toggled, this, &DatePanel::boundsEdited);
        connect(edit, &QDateEdit::dateChanged, this, &DatePanel::boundsEdited);
        connect(edit, &DayEdit::Unreadable, this, &DatePanel::Unreadable);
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

QString DatePanel::CheckDays()
{
    if (isRolled())
        return {};
    for (auto [box, edit] : {std::pair{fromBox_, fromEdit_}, std::pair{toBox_, toEdit_}}) {
        const QString problem = box->isChecked() ? edit->Problem() : QString();
        if (!problem.isEmpty()) {
            edit->setFocus(Qt::OtherFocusReason);
            return problem;
        }
    }
    return {};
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
