/*
 * Builds the search criteria frame: three text edits with prompts and histories, case boxes, a
 * documents box and a hidden box, and roll-up panels for size, attributes and date. Inputs and
 * SetInputs move the state of every control to and from a CriteriaInputs value, and FillCriteria
 * turns that value plus the start folders into a myFFRecr search record. The three edits send
 * their events through this panel's eventFilter, which removes the prompt on focus-in, restores it
 * on focus-out and turns Enter into SearchRequested. Rolling any panel, or resizing the frame,
 * rebuilds the panel boxes so that open panels stand beside the edits or, when the width is below
 * besideWidth, in a row below them.
 */
#include "mainwindow/CriteriaPanel.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QToolButton>

#include "mainwindow/CheckList.h"
#include "mainwindow/EditHistory.h"
#include "mainwindow/RollUpPanel.h"
#include "mainwindow/TextBytes.h"
#include "mainwindow/WidgetHelpers.h"
#include "search/AttributeTable.h"

namespace vorlix {

// Indexed by an edit's tag property: PromptOf uses index 1 for tag 1 and index 0 for any other
// tag.
const std::array<const char*, 2> EditPrompts = {"Geben Sie Datei-Namen hier ein",
                                                "Geben Sie zu suchenden Text hier ein"};

namespace {

// One row more than the first window had: the documents box under the text edit.
constexpr int kPanelHeight = 156;
// Open height given to all three side panels; arrangePanels adds it plus 4 pixels of spacing when
// the open panels stand below, making 156 + 118 + 4 = 278.
constexpr int kOpenSidePanelHeight = 118;
constexpr int kMaxEditWidth = 700;
// Beside open panels the edits keep at least this width; where the window
// cannot give it, the open panels stand below the edits.
constexpr int kMinEditWidth = 200;
// Left and right margins of the grid set in layOut (6 and 4), counted by besideWidth.
constexpr int kGridMargins = 6 + 4;

} // namespace

// The folders are taken by value and moved into the record; an empty list becomes the single
// folder "/", and empty name patterns become "*".
myFFRecr FillCriteria(const CriteriaInputs& in, std::vector<std::string> folders)
{
    myFFRecr r;
    r.Folders = std::move(folders);
    if (r.Folders.empty())
        r.Folders.push_back("/");
    r.IncludeMasks = in.namePatterns.empty() ? std::string("*") : in.namePatterns;
    r.ExcludeMasks = in.excludePatterns;
    r.FindString = in.contentText;
    r.CmpCaseSensitive = in.nameCase;
    r.CmpPatternCase = in.contentCase;
    r.Documents = in.documents;

    // Kilobytes to bytes in 64 bits: the edits go up to 2147483647 kb (2 TiB).
    r.MinSize = 0;
    r.MaxSize = kNoMaxSize;
    // A rolled size panel leaves 0 and kNoMaxSize, and a maximum of 0 also means no upper bound.
    // The cast comes before the multiply so 2147483647 kb does not overflow 32 bits; 5 kb gives
    // 5120 bytes.
    if (!in.sizePanelRolled) {
        r.MinSize = static_cast<int64_t>(in.minSizeKb) * 1024;
        if (in.maxSizeKb != 0)
            r.MaxSize = static_cast<int64_t>(in.maxSizeKb) * 1024;
    }

    // A rolled attribute panel sends no attribute bits, whatever is ticked in its list.
    r.Attributes = in.attributePanelRolled ? 0 : in.tickedAttributes;
    r.RecurseDirs = true;
    ApplyAttributeRules(r, in.includeHidden);
    // DateWindowOf gives an empty window when the date panel is rolled.
    r.Date = DateWindowOf(in.date);
    return r;
}

// The build steps must run in this order: layOut places widgets that the four builders create and
// sets up the boxes arrangePanels needs.
CriteriaPanel::CriteriaPanel(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("pnl2"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFrameShape(QFrame::StyledPanel);
    // Starting height; arrangePanels changes it when open panels move below the edits.
    setFixedHeight(kPanelHeight);

    buildEdits();
    buildSizePanel();
    buildAttributePanel();
    buildDatePanel();
    layOut();
}

void CriteriaPanel::buildEdits()
{
    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    // The tag property picks the prompt, the buddy lets the label's mnemonic focus the edit, and
    // the event filter routes its focus and key events to eventFilter.
    auto edit = [this](const char* name, int tag, QLabel* caption) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setProperty(kTagProperty, tag);
        e->setMaximumWidth(kMaxEditWidth);
        e->setAccessibleName(caption->text());
        caption->setBuddy(e);
        e->installEventFilter(this);
        return e;
    };
    auto check = [this](const char* name, const QString& text, const QString& hint) {
        auto* c = new QCheckBox(text, this);
        c->setObjectName(QString::fromLatin1(name));
        if (!hint.isEmpty())
            SetHint(c, hint);
        return c;
    };

    namePatternsLabel_ = label("lbl1", QStringLiteral("Datei Namen"));
    excludePatternsLabel_ = label("lbl2", QStringLiteral("Ausschließen"));
    contentTextLabel_ = label("lbl3", QStringLiteral("Text in Datei"));
    // The name and exclusion edits share tag 0 and so the same prompt; the text edit has tag 1.
    namePatternsEdit_ = edit("suiEdit1", 0, namePatternsLabel_);
    excludePatternsEdit_ = edit("suiEdit3", 0, excludePatternsLabel_);
    contentTextEdit_ = edit("suiEdit2", 1, contentTextLabel_);
    // This order (name, exclusion, text) must match the edits array in RecordHistory and the
    // indices used by History and SetHistory.
    histories_ = {new EditHistory(*namePatternsEdit_), new EditHistory(*excludePatternsEdit_),
                  new EditHistory(*contentTextEdit_)};
    nameCaseBox_ = check("cbCase", QStringLiteral("Schreibweise"), QStringLiteral("Genaue Groß-/Kleinschreibung  beachten?"));
    nameCaseBox_->setAccessibleName(QStringLiteral("Schreibweise der Datei-Namen"));
    contentCaseBox_ = check("cbCasePattern", QStringLiteral("Schreibweise"), QStringLiteral("Groß-/Kleinschreibung ist relevant"));
    contentCaseBox_->setAccessibleName(QStringLiteral("Schreibweise des Textes"));
    documentsBox_ = check("cbDocuments", QStringLiteral("In Dokumenten und Archiven suchen"),
                          QStringLiteral("Den Text auch in PDF-, Office- und OpenDocument-Dateien, EPUB, RTF und in Archiven (zip, 7z, tar, gz) suchen"));
    hiddenBox_ = check("cbHidden", QStringLiteral("Versteckte Dateien und Ordner einbeziehen"), QString());
}

void CriteriaPanel::buildSizePanel()
{
    sizePanel_ = new RollUpPanel(QStringLiteral("Größe"), true, this);
    sizePanel_->setObjectName(QStringLiteral("suiPanel3"));
    auto* sizes = new QVBoxLayout(sizePanel_->body());
    sizes->setContentsMargins(4, 2, 4, 2);
    sizes->setSpacing(1);
    auto sizeEdit = [this](const char* name, QLabel* caption) {
        auto* e = new QSpinBox(sizePanel_->body());
        e->setObjectName(QString::fromLatin1(name));
        // Upper bound is the int32 maximum, matching the int32_t kilobyte fields of
        // CriteriaInputs.
        e->setRange(0, 2147483647);
        e->setValue(0);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->setButtonSymbols(QAbstractSpinBox::NoButtons);
        e->setAccessibleName(caption->text());
        caption->setBuddy(e);
        return e;
    };
    minSizeLabel_ = new QLabel(QStringLiteral("Mindestgröße in kb"), sizePanel_->body());
    minSizeLabel_->setObjectName(QStringLiteral("lbl4"));
    minSizeEdit_ = sizeEdit("edMinSize", minSizeLabel_);
    maxSizeLabel_ = new QLabel(QStringLiteral("Maximale Größe in kb"), sizePanel_->body());
    maxSizeLabel_->setObjectName(QStringLiteral("lbl5"));
    maxSizeEdit_ = sizeEdit("edMaxSize", maxSizeLabel_);
    sizes->addWidget(minSizeLabel_);
    sizes->addWidget(minSizeEdit_);
    sizes->addWidget(maxSizeLabel_);
    sizes->addWidget(maxSizeEdit_);
    sizes->addStretch(1);
    // Both slots run on each roll in connection order: the caption is updated first, then the
    // panels are rearranged.
    connect(sizePanel_, &RollUpPanel::OnRolled, this, &CriteriaPanel::RolledEgal);
    connect(sizePanel_, &RollUpPanel::OnRolled, this, &CriteriaPanel::panelRolled);
}

void CriteriaPanel::buildAttributePanel()
{
    attributePanel_ = new RollUpPanel(QStringLiteral("Attribute"), true, this);
    attributePanel_->setObjectName(QStringLiteral("suiPanel4"));
    attributePanel_->setCaptionBold(true);
    attributeList_ = new CheckList(attributePanel_->body());
    attributeList_->setObjectName(QStringLiteral("suiCheckGroup1"));
    attributeList_->setAccessibleName(QStringLiteral("Attribute"));
    attributeList_->setFrameShape(QFrame::NoFrame);
    attributeList_->setUniformItemSizes(true);
    for (const AttributeEntry& a : kAttributeTable)
        attributeList_->AddCheckItem(QString::fromUtf8(a.caption.data(), static_cast<qsizetype>(a.caption.size())));
    auto* attrs = new QVBoxLayout(attributePanel_->body());
    attrs->setContentsMargins(0, 0, 0, 0);
    attrs->addWidget(attributeList_);
    connect(attributePanel_, &RollUpPanel::OnRolled, this, &CriteriaPanel::RolledEgal);
    connect(attributePanel_, &RollUpPanel::OnRolled, this, &CriteriaPanel::panelRolled);
}

void CriteriaPanel::buildDatePanel()
{
    datePanel_ = new DatePanel(this);
    connect(datePanel_, &RollUpPanel::OnRolled, this, &CriteriaPanel::RolledEgal);
    connect(datePanel_, &RollUpPanel::OnRolled, this, &CriteriaPanel::panelRolled);
    // Signal-to-signal connection: a day field's complaint leaves this panel as DayUnreadable.
    connect(datePanel_, &DatePanel::Unreadable, this, &CriteriaPanel::DayUnreadable);
}

void CriteriaPanel::layOut()
{
    // Columns: label, edit (stretches up to 700), 16 pixels, case box, filler, panels.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 4, 4);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(4);
    grid->addWidget(namePatternsLabel_, 0, 0);
    grid->addWidget(excludePatternsLabel_, 1, 0);
    grid->addWidget(contentTextLabel_, 2, 0);
    // Fixed 6-pixel gap between labels and edits; besideWidth counts it as the first 6.
    grid->addItem(new QSpacerItem(6, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 1);
    grid->addWidget(namePatternsEdit_, 0, 2);
    grid->addWidget(excludePatternsEdit_, 1, 2);
    grid->addWidget(contentTextEdit_, 2, 2);
    grid->addItem(new QSpacerItem(16, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 3);
    grid->addWidget(nameCaseBox_, 0, 4);
    grid->addWidget(contentCaseBox_, 2, 4);
    // Under the text edit, the box that widens the text criterion, as wide as the
    // hidden box below it: narrower columns would push the open panels together.
    grid->addWidget(documentsBox_, 3, 0, 1, 5);
    grid->addWidget(hiddenBox_, 4, 0, 1, 5);
    // Gap before the panel column; besideWidth adds it as the last 6.
    grid->addItem(new QSpacerItem(6, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), 0, 5);
    panels_ = new QVBoxLayout;
    panels_->setSpacing(2);
    rolledPanels_ = new QBoxLayout(QBoxLayout::TopToBottom);
    rolledPanels_->setSpacing(4);
    rolledPanels_->setAlignment(Qt::AlignTop | Qt::AlignRight);
    openPanels_ = new QHBoxLayout;
    openPanels_->setSpacing(4);
    openPanels_->setAlignment(Qt::AlignTop | Qt::AlignRight);
    panels_->addLayout(rolledPanels_);
    panels_->addLayout(openPanels_);
    // The panel column spans the five rows of edits and boxes.
    grid->addLayout(panels_, 0, 6, 5, 1, Qt::AlignTop | Qt::AlignRight);
    // The open panels' row where the edits would be too narrow beside them.
    openBelow_ = new QHBoxLayout;
    openBelow_->setSpacing(4);
    openBelow_->setAlignment(Qt::AlignTop | Qt::AlignRight);
    // Row 5 spans all seven columns so open panels placed here may use the whole width.
    grid->addLayout(openBelow_, 5, 0, 1, 7, Qt::AlignTop | Qt::AlignRight);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(4, 1);

    // Wide enough for the contents and for the longer caption with " egal".
    const int button = 18 + 22; // roll button, header margins and spacing
    QFont boldFont = font();
    boldFont.setBold(true);
    // A rolled panel's caption gets " egal", so the fixed width must fit both the widest label
    // plus 14 and that longer caption plus the roll button allowance; with the width fixed,
    // rolling does not change it.
    const int sizeWidth = std::max({minSizeLabel_->sizeHint().width() + 14, maxSizeLabel_->sizeHint().width() + 14,
                                    fontMetrics().horizontalAdvance(QStringLiteral("Größe egal")) + button});
    const int attributeWidth = std::max(attributeList_->sizeHintForColumn(0) + 12,
                                        QFontMetrics(boldFont).horizontalAdvance(QStringLiteral("Attribute egal")) + button);
    sizePanel_->setFixedWidth(sizeWidth);
    attributePanel_->setFixedWidth(attributeWidth);
    sizePanel_->setOpenHeight(kOpenSidePanelHeight);
    attributePanel_->setOpenHeight(kOpenSidePanelHeight);
    datePanel_->setOpenHeight(kOpenSidePanelHeight);
    arrangePanels();
}

void CriteriaPanel::arrangePanels()
{
    // Returns while layOut has not yet created the box layouts.
    if (!panels_)
        return;
    // Rolled up, a panel is one header high. With none open the headers stand above
    // each other, which leaves the edits wide enough for their prompts; an open one
    // needs the panel's height, so the open ones stand side by side and the rolled
    // ones in a row above them.
    // Below the edits, the open ones stand in a row of their own under them and
    // the rolled ones keep their column.
    panelsBelow_ = anyPanelOpen() && width() < besideWidth();
    // Decided once for all open panels, so they never split between beside and below.
    QBoxLayout* open = panelsBelow_ ? openBelow_ : openPanels_;
    for (RollUpPanel* panel : std::initializer_list<RollUpPanel*>{sizePanel_, attributePanel_, datePanel_}) {
        // Each panel is taken out of all three boxes before it is added to one, so it never sits
        // in two at once.
        rolledPanels_->removeWidget(panel);
        openPanels_->removeWidget(panel);
        openBelow_->removeWidget(panel);
        (panel->isRolled() ? rolledPanels_ : open)->addWidget(panel, 0, Qt::AlignTop | Qt::AlignRight);
    }
    // With no open panel beside the edits the rolled headers stack vertically; otherwise they form
    // a row above the open ones. When the open panels stand below, openPanels_ is empty and the
    // rolled ones stack.
    rolledPanels_->setDirection(openPanels_->isEmpty() ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // The frame grows by one open panel height plus spacing only while openBelow_ holds a panel.
    setFixedHeight(openBelow_->isEmpty() ? kPanelHeight : kPanelHeight + kOpenSidePanelHeight + 4);
}

bool CriteriaPanel::anyPanelOpen() const
{
    // True when at least one of the three panels is open.
    return !sizePanel_->isRolled() || !attributePanel_->isRolled() || !datePanel_->isRolled();
}

int CriteriaPanel::besideWidth() const
{
    // The labels, the edits at their least, the case boxes; or the wide boxes below them.
    const int labels = std::max({namePatternsLabel_->sizeHint().width(), excludePatternsLabel_->sizeHint().width(),
                                 contentTextLabel_->sizeHint().width()});
    const int caseBoxes = std::max(nameCaseBox_->sizeHint().width(), contentCaseBox_->sizeHint().width());
    // Left side example: labels 80 and case boxes 100 give 80 + 6 + 200 + 16 + 100 = 402, unless
    // the documents or hidden box is wider.
    const int left = std::max({labels + 6 + kMinEditWidth + 16 + caseBoxes, documentsBox_->sizeHint().width(),
                               hiddenBox_->sizeHint().width()});
    int open = 0, rolled = 0;
    for (const RollUpPanel* panel : std::initializer_list<const RollUpPanel*>{sizePanel_, attributePanel_, datePanel_})
        (panel->isRolled() ? rolled : open) += panel->minimumWidth() + 4; // fixed widths
    // Example: 10 margins + 402 + 6 + open panels of 120 and 150 (128 + 154 = 282) gives 700.
    return kGridMargins + left + 6 + std::max(open, rolled);
}

void CriteriaPanel::panelRolled(RollUpPanel* panel)
{
    arrangePanels();
    // Emitted only for an opened panel, and after arrangePanels so listeners see the new places.
    if (!panel->isRolled())
        emit PanelOpened();
}

int CriteriaPanel::MissingWidth() const
{
    // Zero while every panel is rolled, since nothing then needs to stand beside the edits; a
    // wider frame also yields 0, not a negative value.
    return !anyPanelOpen() ? 0 : std::max(0, besideWidth() - width());
}

void CriteriaPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Runs after the base handler so width() already holds the new width.
    Relayout();
}

QList<QWidget*> CriteriaPanel::TabOrder() const
{
    // Row by row, each edit with its case box, then the panels on the right.
    const QList<QWidget*> order = {namePatternsEdit_, nameCaseBox_,     excludePatternsEdit_,         contentTextEdit_, contentCaseBox_,
            documentsBox_,     hiddenBox_,        sizePanel_->rollButton(), minSizeEdit_, maxSizeEdit_, attributePanel_->rollButton(),
            attributeList_};
    // The date panel's own controls follow in its order.
    return order + datePanel_->TabOrder();
}

CriteriaInputs CriteriaPanel::Inputs() const
{
    CriteriaInputs in;
    // EditText yields an empty string while the edit shows its prompt.
    in.namePatterns = TypedBytes(EditText(namePatternsEdit_));
    in.contentText = TypedBytes(EditText(contentTextEdit_));
    in.excludePatterns = TypedBytes(EditText(excludePatternsEdit_));
    in.nameCase = nameCaseBox_->isChecked();
    in.contentCase = contentCaseBox_->isChecked();
    in.documents = documentsBox_->isChecked();
    in.includeHidden = hiddenBox_->isChecked();
    in.minSizeKb = minSizeEdit_->value();
    in.maxSizeKb = maxSizeEdit_->value();
    in.sizePanelRolled = sizePanel_->isRolled();
    in.attributePanelRolled = attributePanel_->isRolled();
    // Bounded by both the list length and the table size, so neither is read past its end.
    for (int i = 0; i < attributeList_->count() && i < static_cast<int>(kAttributeTable.size()); ++i)
        if (attributeList_->item(i)->checkState() == Qt::Checked)
            in.tickedAttributes |= kAttributeTable[static_cast<size_t>(i)].bit;
    in.date = datePanel_->Inputs();
    return in;
}

void CriteriaPanel::SetInputs(const CriteriaInputs& in)
{
    namePatternsEdit_->setText(ShownText(in.namePatterns));
    contentTextEdit_->setText(ShownText(in.contentText));
    excludePatternsEdit_->setText(ShownText(in.excludePatterns));
    nameCaseBox_->setChecked(in.nameCase);
    contentCaseBox_->setChecked(in.contentCase);
    documentsBox_->setChecked(in.documents);
    hiddenBox_->setChecked(in.includeHidden);
    minSizeEdit_->setValue(in.minSizeKb);
    maxSizeEdit_->setValue(in.maxSizeKb);
    sizePanel_->setRolled(in.sizePanelRolled);
    attributePanel_->setRolled(in.attributePanelRolled);
    for (int i = 0; i < attributeList_->count() && i < static_cast<int>(kAttributeTable.size()); ++i)
        attributeList_->item(i)->setCheckState((in.tickedAttributes & kAttributeTable[static_cast<size_t>(i)].bit) ? Qt::Checked : Qt::Unchecked);
    datePanel_->SetInputs(in.date);
}

void CriteriaPanel::RecordHistory()
{
    // Same order as histories_, so edits[i] feeds histories_[i].
    const QLineEdit* edits[] = {namePatternsEdit_, excludePatternsEdit_, contentTextEdit_};
    for (size_t i = 0; i < histories_.size(); ++i)
        histories_[i]->Record(EditText(edits[i]));
}

namespace {

QStringList shownEntries(const std::vector<std::string>& entries)
{
    QStringList shown;
    for (const std::string& e : entries)
        shown << ShownText(e);
    return shown;
}

std::vector<std::string> typedEntries(const QStringList& entries)
{
    std::vector<std::string> typed;
    for (const QString& e : entries)
        typed.push_back(TypedBytes(e));
    return typed;
}

} // namespace

CriteriaHistory CriteriaPanel::History() const
{
    // Aggregate order follows the CriteriaHistory fields: name, exclusion, text.
    return {typedEntries(histories_[0]->Entries()), typedEntries(histories_[1]->Entries()),
            typedEntries(histories_[2]->Entries())};
}

void CriteriaPanel::SetHistory(const CriteriaHistory& history)
{
    histories_[0]->SetEntries(shownEntries(history.namePatterns));
    histories_[1]->SetEntries(shownEntries(history.excludePatterns));
    histories_[2]->SetEntries(shownEntries(history.contentText));
}

void CriteriaPanel::ClearHistory()
{
    for (EditHistory* h : histories_)
        h->Clear();
}

void CriteriaPanel::ShowPrompts()
{
    // Edit1Exit writes a prompt only into edits that are empty.
    for (QLineEdit* e : {namePatternsEdit_, contentTextEdit_, excludePatternsEdit_})
        Edit1Exit(e);
}

void CriteriaPanel::Relayout()
{
    // Beside the edits or below them, as the width now lets the open panels stand.
    const bool below = anyPanelOpen() && width() < besideWidth();
    // Rearranges only when the open panels must change side; rolling a panel rearranges through
    // panelRolled instead.
    if (below != panelsBelow_)
        arrangePanels();
    // The grid keeps each case box 16 pixels right of its edit; place them now.
    if (layout())
        layout()->activate();
}

QString CriteriaPanel::PromptOf(const QLineEdit* edit)
{
    const int tag = edit->property(kTagProperty).toInt();
    // Any tag other than 1, including a missing property read as 0, picks the first prompt.
    return QString::fromUtf8(EditPrompts[tag == 1 ? 1 : 0]);
}

QString CriteriaPanel::EditText(const QLineEdit* edit)
{
    // A text typed to equal the prompt exactly is also read as empty.
    return edit->text() == PromptOf(edit) ? QString() : edit->text();
}

void CriteriaPanel::RolledEgal(RollUpPanel* panel)
{
    QString caption = panel->caption();
    // The caption is cut at its first blank, then " egal" is added when rolled: "Größe egal"
    // becomes "Größe" on opening and "Größe" becomes "Größe egal" on rolling.
    const qsizetype blank = caption.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        caption.truncate(blank);
    if (panel->isRolled())
        caption += QStringLiteral(" egal");
    panel->setCaption(caption);
}

void CriteriaPanel::Edit1Enter(QLineEdit* edit)
{
    // Clears only the prompt, so typed text stays when the edit regains focus.
    if (edit->text() == PromptOf(edit))
        edit->clear();
}

void CriteriaPanel::Edit1Exit(QLineEdit* edit)
{
    if (edit->text().isEmpty()) {
        edit->setText(PromptOf(edit));
        // Cursor at the start so the prompt is shown from its first character.
        edit->setCursorPosition(0);
    }
}

bool CriteriaPanel::Edit1KeyPress(QLineEdit* edit, int key)
{
    switch (key) {
    // Return and Enter start a search and are swallowed.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit SearchRequested();
        return true;
    case Qt::Key_Escape:
        // Escape empties the edit; the prompt comes back at the next focus-out.
        edit->clear();
        return true;
    default:
        return false;
    }
}

bool CriteriaPanel::isCriteriaEdit(const QObject* object) const
{
    return object == namePatternsEdit_ || object == contentTextEdit_ || object == excludePatternsEdit_;
}

bool CriteriaPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (isCriteriaEdit(watched)) {
        // The cast relies on isCriteriaEdit having matched one of the three QLineEdit pointers.
        auto* edit = static_cast<QLineEdit*>(watched);
        switch (event->type()) {
        case QEvent::FocusIn:
            Edit1Enter(edit);
            break;
        case QEvent::FocusOut:
            Edit1Exit(edit);
            break;
        case QEvent::KeyPress:
            if (Edit1KeyPress(edit, static_cast<QKeyEvent*>(event)->key()))
                return true;
            break;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace vorlix
