#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QFrame>

#include "mainwindow/DatePanel.h"
#include "search/myFFRecr.h"

class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;

namespace vorlix {

class CheckList;
class EditHistory;
class RollUpPanel;

// The prompts that empty criteria edits show, by the edit's Tag. An edit that
// shows its prompt counts as empty.
extern const std::array<const char*, 2> EditPrompts;

// What the criteria controls hold. Texts are the typed bytes, empty while an edit
// shows its prompt; sizes are the kilobytes as entered.
struct CriteriaInputs {
    std::string namePatterns;
    std::string contentText;
    std::string excludePatterns;
    bool nameCase = false;
    bool contentCase = false;
    bool documents = false; // the text inside documents and archives too
    bool includeHidden = false;
    int32_t minSizeKb = 0;
    int32_t maxSizeKb = 0;
    bool sizePanelRolled = true;
    bool attributePanelRolled = true;
    uint32_t tickedAttributes = 0;
    DateInputs date;

    bool operator==(const CriteriaInputs&) const = default;
};

// The last entries of the name, exclusion and text edits, most recent first, as
// typed bytes.
struct CriteriaHistory {
    std::vector<std::string> namePatterns;
    std::vector<std::string> excludePatterns;
    std::vector<std::string> contentText;
    bool operator==(const CriteriaHistory&) const = default;
};

// The criteria of one search for what the controls hold and the start folders
// (none gives "/").
myFFRecr FillCriteria(const CriteriaInputs& inputs, std::vector<std::string> folders);

// The criteria above the result list: name, exclusion and text edits with their
// prompts and case boxes, the hidden box, and the size, attribute and date panels
// that switch their criterion off when rolled up.
class CriteriaPanel : public QFrame {
    Q_OBJECT
public:
    explicit CriteriaPanel(QWidget* parent);

    CriteriaInputs Inputs() const;
    // The controls in the order Tab visits them.
    QList<QWidget*> TabOrder() const;
    // Every control; the settings keep no attribute ticks, so a start unticks them.
    void SetInputs(const CriteriaInputs& inputs);

    // A search starts: the texts of the edits go first into their histories
    // (an edit that shows its prompt adds nothing).
    void RecordHistory();
    CriteriaHistory History() const;
    void SetHistory(const CriteriaHistory& history);
    // "Verlauf löschen": the histories of all three edits.
    void ClearHistory();

    // Empty edits show their prompts (at the first showing of the window).
    void ShowPrompts();
    // Places the case boxes beside their edits after the panel changed its width,
    // and the open panels beside the edits where these keep 200 pixels, else below.
    void Relayout();
    // How much wider the panel must be to show the open panels beside edits of
    // 200 pixels.
    int MissingWidth() const;
    // Empty when the criteria can be read; else the sentence that says which
    // day field shows no day (that field gets the focus).
    QString CheckDays() { return datePanel_->CheckDays(); }

    static QString PromptOf(const QLineEdit* edit);
    // The edit's text, empty when it shows its prompt.
    static QString EditText(const QLineEdit* edit);

signals:
    // Enter in a criteria edit.
    void SearchRequested();
    // A panel was opened and the panels took their new places.
    void PanelOpened();
    // A day field was left while it shows no day.
    void DayUnreadable(const QString& problem);

public slots:
    void RolledEgal(vorlix::RollUpPanel* panel);
    void Edit1Enter(QLineEdit* edit);
    void Edit1Exit(QLineEdit* edit);
    // True when the key was swallowed.
    bool Edit1KeyPress(QLineEdit* edit, int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildEdits();
    void buildSizePanel();
    void buildAttributePanel();
    void buildDatePanel();
    void layOut();
    void arrangePanels();
    void panelRolled(RollUpPanel* panel);
    bool isCriteriaEdit(const QObject* object) const;
    bool anyPanelOpen() const;
    // The width that shows the open panels beside edits of their least width.
    int besideWidth() const;

    QLabel* namePatternsLabel_ = nullptr;
    QLabel* excludePatternsLabel_ = nullptr;
    QLabel* contentTextLabel_ = nullptr;
    QLineEdit* namePatternsEdit_ = nullptr;    // Tag 0
    QLineEdit* excludePatternsEdit_ = nullptr; // Tag 0
    QLineEdit* contentTextEdit_ = nullptr;     // Tag 1
    std::array<EditHistory*, 3> histories_{};  // name, exclusion, text
    QCheckBox* nameCaseBox_ = nullptr;
    QCheckBox* contentCaseBox_ = nullptr;
    QCheckBox* documentsBox_ = nullptr;
    QCheckBox* hiddenBox_ = nullptr;
    RollUpPanel* sizePanel_ = nullptr;
    QLabel* minSizeLabel_ = nullptr;
    QSpinBox* minSizeEdit_ = nullptr;
    QLabel* maxSizeLabel_ = nullptr;
    QSpinBox* maxSizeEdit_ = nullptr;
    RollUpPanel* attributePanel_ = nullptr;
    CheckList* attributeList_ = nullptr;
    DatePanel* datePanel_ = nullptr;
    QBoxLayout* panels_ = nullptr;
    QBoxLayout* rolledPanels_ = nullptr;
    QBoxLayout* openPanels_ = nullptr;
    QBoxLayout* openBelow_ = nullptr;
    bool panelsBelow_ = false;
};

} // namespace vorlix
