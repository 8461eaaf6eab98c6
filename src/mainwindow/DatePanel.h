#pragma once
#include <optional>

#include <QDate>
#include <QDateEdit>

#include "mainwindow/RollUpPanel.h"
#include "search/myFFRecr.h"

class QCheckBox;
class QComboBox;

namespace vorlix {

// What the date panel holds. The days are the pickers' whether ticked or not; an
// invalid day leaves its picker as it is.
struct DateInputs {
    bool panelRolled = true;
    DateKind which = DateKind::Modified;
    bool fromOn = false;
    QDate from;
    bool toOn = false;
    QDate to;

    bool operator==(const DateInputs&) const = default;
};

// The date window of the inputs: whole local days, both inclusive. Rolled up, or
// open without a ticked bound, the criterion is off and the window the default one.
DateWindow DateWindowOf(const DateInputs& inputs);
// The inputs that show a date window. The panel knows whole days only: a bound
// inside a day shows that day, so the window the panel gives back is the whole
// day or wider. Days beyond the pickers' range are cut to it. Without a bound
// the panel rolls up; the days of current stay in the pickers.
DateInputs DateInputsOf(const DateWindow& window, const DateInputs& current);

// The day of a date typed the German way: "29.03.2026", "1.3.2026", with or
// without the last dot, or the eight digits "29032026". nullopt for anything
// else, a day the calendar lacks, or one outside 1900 to 9999.
std::optional<QDate> DayOfTypedText(const QString& text);

// A day field that takes the date as typed, all of it: Qt's own field takes the
// dot after the day for a step over the month. A text that is no day stays as
// typed (Problem says so) and the field keeps its last day meanwhile.
class DayEdit : public QDateEdit {
    Q_OBJECT
public:
    // what: the field's name in the sentence of Problem ("von", "bis").
    DayEdit(const QString& what, QWidget* parent);

    // Empty while the text shows a day; else the German sentence that says it does not.
    QString Problem() const;

signals:
    // The text was left (or Enter pressed) while it shows no day.
    void Unreadable(const QString& problem);

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    QDateTime dateTimeFromText(const QString& text) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QString what_;
};

// The quick choices, in the order of their list.
enum class QuickDate { Today, Yesterday, Last7Days, Last30Days, ThisYear, OlderThanAYear };

// The roll-up panel "Datum": which time of a file, "von" and "bis" days each with
// a tick that switches that bound on, and quick choices that set them.
class DatePanel : public RollUpPanel {
    Q_OBJECT
public:
    explicit DatePanel(QWidget* parent);

    DateInputs Inputs() const;
    void SetInputs(const DateInputs& inputs);
    // Sets the days and ticks of a quick choice, counted from today.
    void ApplyQuickChoice(QuickDate choice, QDate today);

    // The controls in the order Tab visits them.
    QList<QWidget*> TabOrder() const;
    // Whether the panel can give its window now: empty when it can; else a ticked
    // day field of the open panel shows no day, gets the focus, and the sentence
    // that says so is returned.
    QString CheckDays();

signals:
    // A day field was left while it shows no day.
    void Unreadable(const QString& problem);

private:
    void buildControls();
    void layOut();
    void quickChosen(int index);
    void boundsEdited();
    void enableDays();
    // Open, wide enough for the controls; rolled up, for the caption with " egal".
    void fitWidth();

    QComboBox* kindBox_ = nullptr;
    QCheckBox* fromBox_ = nullptr;
    DayEdit* fromEdit_ = nullptr;
    QCheckBox* toBox_ = nullptr;
    DayEdit* toEdit_ = nullptr;
    QComboBox* quickBox_ = nullptr;
    bool applyingQuick_ = false;
};

} // namespace vorlix
