/*
 * A modal batch dialog. At construction it builds four operation panels and a Cancel bar, each
 * tagged with its operation number. On the first show it displays only the panel whose tag equals
 * OperationTag, so OperationTag must be set before the dialog is shown. Each panel's run button
 * checks its own input and ends the dialog with a BatchResult; the owner then reads ExtensionText,
 * FolderText or ChosenTime. Clicking or tabbing into the folder edit opens a FolderBrowseDialog,
 * whose choice is kept only if the folder exists.
 */
#include "batch/TForm2.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFile>
#include <QFocusEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "batch/FolderBrowseDialog.h"
#include "dialogs/MessageDialogs.h"
#include "platform/FolderListing.h"

namespace vorlix {

namespace {

// Minimum width of every panel, so the dialog has one width whichever panel it shows.
constexpr int kClientWidth = 607;
// Width each panel's input gets unless its own size hint asks for more.
constexpr int kInputWidth = 158;
// Name of the dynamic property holding each panel's operation number, which FormShow compares with
// OperationTag.
constexpr char kTag[] = "Tag";

// Window title per operation tag; any other tag gives an empty string, and the title "Umbenennen"
// stays.
QString FolderCaption(int tag)
{
    switch (tag) {
    case 0: return QStringLiteral("Ändern der Schreibweise");
    case 1: return QStringLiteral("Ändern der Dateierweiterung");
    case 2: return QStringLiteral("Markierte Datei(en) rekursiv in Ordner kopieren");
    case 3: return QStringLiteral("Dateidatum ändern");
    default: return {};
    }
}

// The entries of the case choice, in the order it lists them.
constexpr BatchResult kCaseChoices[] = {mrLowerCase, mrUpperCase, mrFirstUpper};

} // namespace

// Only the three case results map to a case; mrFileDate (200) or Cancel (2) give nullopt.
std::optional<NameCase> NameCaseOf(int result)
{
    switch (result) {
    case mrLowerCase: return NameCase::Lower;
    case mrUpperCase: return NameCase::Upper;
    case mrFirstUpper: return NameCase::FirstUpper;
    default: return std::nullopt;
    }
}

TForm2::TForm2(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Umbenennen"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setMinimumSize(130, 32);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The dialog takes the size of what it shows.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    buildCasePanel();
    buildExtensionPanel();
    buildCopyPanel();
    buildDatePanel();
    buildButtonBar();
    // Runs after every panel is built, because it sets caseChoice_ and datePicker_.
    FormCreate();
}

QFrame* TForm2::panel(const char* name, int tag)
{
    auto* p = new QFrame(this);
    p->setObjectName(QString::fromLatin1(name));
    p->setProperty(kTag, tag);
    p->setFrameShape(QFrame::StyledPanel);
    p->setMinimumWidth(kClientWidth);
    // Hidden until FormShow decides which panel to show.
    p->setVisible(false);
    // Panels are added in build order, so the button bar, built last, sits at the bottom.
    layout()->addWidget(p);
    return p;
}

QLabel* TForm2::heading(const char* name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QLabel* TForm2::explanation(const char* name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QPushButton* TForm2::runButton(const char* name, QWidget* parent)
{
    auto* b = new QPushButton(QStringLiteral("ausführen"), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumSize(80, 21);
    b->setAutoDefault(false);
    return b;
}

namespace {

// Heading and explanation on the left, the input in the middle, the button right.
void LayOut(QFrame* panel, QLabel* head, QLabel* text, QWidget* input, QPushButton* button)
{
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(8, 6, 8, 8);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(head);
    texts->addWidget(text);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    // The design's width, or more where a choice or a check box text needs it.
    input->setFixedWidth(std::max(kInputWidth, input->sizeHint().width()));
    row->addWidget(input, 0, Qt::AlignVCenter);
    row->addWidget(button, 0, Qt::AlignVCenter);
}

} // namespace

void TForm2::buildCasePanel()
{
    casePanel_ = panel("Panel3", 0);
    caseChoice_ = new QComboBox(casePanel_);
    caseChoice_->setObjectName(QStringLiteral("suiComboBox1"));
    caseChoice_->addItems({QStringLiteral("Kleinschreibung"), QStringLiteral("Großschreibung"),
                            QStringLiteral("Erster Buchstabe groß, Rest klein")});
    QPushButton* run = runButton("suiButton3", casePanel_);
    LayOut(casePanel_, heading("lbl3", QStringLiteral("Ändern der Schreibweise"), casePanel_),
           explanation("Label4",
                       QStringLiteral("Sie können die Schreibweise ändern nach Kleinschreibung,\n"
                                      "Großschreibung oder erster Buchstabe des Dateinamens groß\n"
                                      "und die restlichen Buchstaben in Kleinschreibung."),
                       casePanel_),
           caseChoice_, run);
    connect(run, &QPushButton::clicked, this, &TForm2::suitempsuiButton3Click);
}

void TForm2::buildExtensionPanel()
{
    extensionPanel_ = panel("Panel1", 1);
    extensionEdit_ = new QLineEdit(extensionPanel_);
    extensionEdit_->setObjectName(QStringLiteral("suiEdit1"));
    extensionEdit_->setAccessibleName(QStringLiteral("Neue Dateierweiterung"));
    QPushButton* run = runButton("suiButton1", extensionPanel_);
    LayOut(extensionPanel_, heading("lbl1", QStringLiteral("Dateierweiterung aller markierten Dateien ändern"), extensionPanel_),
           explanation("Label3",
                       QStringLiteral("Geben Sie die neue Dateierweiterung für alle markierten Dateien\n"
                                      "an. Achten Sie auf die Bedeutung der Erweiterung! "),
                       extensionPanel_),
           extensionEdit_, run);
    // The extension panel's button runs btnSetzeDatum, which checks the extension and ends the
    // dialog with mrNewExtension.
    connect(run, &QPushButton::clicked, this, &TForm2::btnSetzeDatum);
}

void TForm2::buildCopyPanel()
{
    copyPanel_ = panel("Panel2", 2);
    auto* input = new QWidget(copyPanel_);
    auto* column = new QVBoxLayout(input);
    column->setContentsMargins(0, 0, 0, 0);
    folderEdit_ = new QLineEdit(input);
    folderEdit_->setObjectName(QStringLiteral("suiEdit2"));
    folderEdit_->setAccessibleName(QStringLiteral("Ziel-Ordner"));
    // The dialog watches this edit's events so it can open the folder browser; see eventFilter.
    folderEdit_->installEventFilter(this);
    subfoldersBox_ = new QCheckBox(QStringLiteral("Dateien in alle Unterordner kopieren !"), input);
    subfoldersBox_->setObjectName(QStringLiteral("CheckBox1"));
    // The text stands left of the box.
    subfoldersBox_->setLayoutDirection(Qt::RightToLeft);
    column->addWidget(folderEdit_);
    column->addWidget(subfoldersBox_);
    QPushButton* run = runButton("suiButton4", copyPanel_);
    LayOut(copyPanel_, heading("lbl4", QStringLiteral("Markierte Datei(en) rekursiv in Ordner kopieren"), copyPanel_),
           explanation("Label5", QStringLiteral("Kopiert alle markierten Dateien in den anzugebenden Ordner"), copyPanel_),
           input, run);
    connect(run, &QPushButton::clicked, this, &TForm2::btnKopiere);
}

void TForm2::buildDatePanel()
{
    datePanel_ = panel("Panel4", 3);
    datePicker_ = new QDateTimeEdit(datePanel_);
    datePicker_->setObjectName(QStringLiteral("DateTimePicker1"));
    datePicker_->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    datePicker_->setCalendarPopup(true);
    datePicker_->setToolTip(
        QStringLiteral("Das Datum darf nicht die aktuelle Zeit überschreiten. Die Felder sind editierbar"));
    QPushButton* run = runButton("btnDatum", datePanel_);
    LayOut(datePanel_, heading("Label1", QStringLiteral("Dateidatum ändern"), datePanel_),
           explanation("Label6",
                       QStringLiteral("Setzt das Dateidatum der markierten Dateien auf den \nangegeben Wert "),
                       datePanel_),
           datePicker_, run);
    connect(run, &QPushButton::clicked, this, &TForm2::btnDatumClick);
}

void TForm2::buildButtonBar()
{
    // Tag -1 matches no operation, so FormShow's loop hides the bar and then shows it again
    // explicitly.
    buttonBar_ = panel("Panel5", -1);
    auto* row = new QHBoxLayout(buttonBar_);
    row->setContentsMargins(8, 6, 8, 6);
    row->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), buttonBar_);
    cancel->setObjectName(QStringLiteral("suiButton2"));
    cancel->setMinimumSize(80, 27);
    cancel->setAutoDefault(false);
    row->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &TForm2::reject);
}

void TForm2::FormCreate()
{
    // No case is preselected, so the case button does nothing until the user chooses an entry.
    caseChoice_->setCurrentIndex(-1);
    // Starts at the current time, which btnDatumClick accepts as not being in the future.
    datePicker_->setDateTime(QDateTime::currentDateTime());
}

void TForm2::showEvent(QShowEvent* event)
{
    // FormShow runs only on the first show; later shows keep the chosen panel and position.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void TForm2::FormShow()
{
    // Shows the panel whose tag equals OperationTag; a tag outside 0–3 leaves only the button bar.
    for (QFrame* p : {extensionPanel_, copyPanel_, casePanel_, datePanel_, buttonBar_})
        p->setVisible(p->property(kTag).toInt() == OperationTag);
    const QString caption = FolderCaption(OperationTag);
    if (!caption.isEmpty())
        setWindowTitle(caption);
    buttonBar_->setVisible(true);
    // Resizes after the visibility change, so the fixed-size layout fits only the visible panel
    // before the centring below uses width and height.
    adjustSize();
    // Centred on the owner.
    if (QWidget* owner = parentWidget()) {
        const QRect frame = owner->window()->frameGeometry();
        // Example: an owner frame centred at (800,500) and a dialog of 607×150 give the position
        // (497,425).
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
}

QString TForm2::ExtensionText() const
{
    return extensionEdit_->text();
}

QString TForm2::FolderText() const
{
    return folderEdit_->text();
}

QDateTime TForm2::ChosenTime() const
{
    QDateTime t = datePicker_->dateTime();
    // Drops the milliseconds, for example 14:30:05.750 becomes 14:30:05, so the future-time check
    // and the file date use whole seconds.
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}

void TForm2::suitempsuiButton3Click()
{
    // currentIndex is -1 until a choice is made, and the bounds check turns that into no action.
    const int index = caseChoice_->currentIndex();
    if (index >= 0 && index < static_cast<int>(std::size(kCaseChoices)))
        done(kCaseChoices[index]);
}

void TForm2::btnSetzeDatum()
{
    if (extensionEdit_->text().isEmpty())
        return;
    // A missing leading dot is added, so "txt" becomes ".txt" before the owner reads it through
    // ExtensionText.
    if (!extensionEdit_->text().startsWith(QLatin1Char('.')))
        extensionEdit_->setText(QLatin1Char('.') + extensionEdit_->text());
    done(mrNewExtension);
}

void TForm2::btnKopiere()
{
    // A NUL would end the path early for the system: another folder than the one shown.
    const std::string folder = QFile::encodeName(folderEdit_->text()).toStdString();
    // The folder must exist when the button is pressed; an empty or missing path leaves the dialog
    // open.
    if (folder.find('\0') != std::string::npos || !IsExistingFolder(folder))
        return;
    // The check box alone decides between copying into every subfolder and copying into the folder
    // only.
    done(subfoldersBox_->isChecked() ? mrCopyRecursive : mrCopyFlat);
}

void TForm2::btnDatumClick()
{
    // The labels promise the given value; a time still to come is no file date.
    if (ChosenTime() > QDateTime::currentDateTime()) {
        // The dialog stays open so the user can correct the date.
        MsgInfo(FutureTimeMessage());
        return;
    }
    done(mrFileDate);
}

void TForm2::suitempsuiEdit2Click()
{
    // browsing_ stops a second browser from opening while this one runs its own event loop.
    if (browsing_)
        return;
    browsing_ = true;
    FolderBrowseDialog browse(QStringLiteral("Ordner wählen"), QStringLiteral("Ziel-Ordner für mehrfach kopieren auswählen"),
                              this);
    // SetFolder ignores text that is not an existing folder, so the browser then starts at the
    // home folder.
    browse.SetFolder(folderEdit_->text());
    if (browse.exec() == QDialog::Accepted)
        dcBrowseDialog1Changed(browse.Folder());
    browsing_ = false;
}

void TForm2::dcBrowseDialog1Changed(const QString& folder)
{
    // A chosen folder that no longer exists clears the edit instead of leaving an unusable path.
    folderEdit_->setText(IsExistingFolder(QFile::encodeName(folder).toStdString()) ? folder : QString());
}

void TForm2::reject()
{
    // 2 is not a BatchResult, so NameCaseOf and the owner see no operation.
    done(2);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == folderEdit_) {
        // A click, or the Tab key bringing the focus, opens the folder browser; the
        // focus coming back when a dialog closes does not.
        const bool tabbedIn = event->type() == QEvent::FocusIn
            && (static_cast<QFocusEvent*>(event)->reason() == Qt::TabFocusReason
                || static_cast<QFocusEvent*>(event)->reason() == Qt::BacktabFocusReason);
        const bool clicked = event->type() == QEvent::MouseButtonRelease;
        if (tabbedIn || clicked)
            QTimer::singleShot(0, this, &TForm2::suitempsuiEdit2Click);
    }
    // The event is passed on, so the edit still receives its click and its focus.
    return QDialog::eventFilter(watched, event);
}

} // namespace vorlix
