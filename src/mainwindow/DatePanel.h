#pragma once
#include <QDate>

#include "mainwindow/RollUpPanel.h"
#include "search/myFFRecr.h"

class QCheckBox;
class QComboBox;
class QDateEdit;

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
    QDateEdit* fromEdit_ = nullptr;
    QCheckBox* toBox_ = nullptr;
    QDateEdit* toEdit_ = nullptr;
    QComboBox* quickBox_ = nullptr;
    bool applyingQuick_ = false;
};

} // namespace vorlix
