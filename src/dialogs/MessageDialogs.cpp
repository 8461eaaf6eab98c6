#include "dialogs/MessageDialogs.h"

#include <array>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

namespace vorlix {

MsgDialogHookFn MsgDialogHook;

namespace {

const std::array<const char*, 5> kKindCaptions = {"Warnung", "Fehler", "Information", "Bestätigung", ""};

struct ButtonInfo {
    TMsgButton bit;
    QMessageBox::StandardButton standard; // NoButton: a button of our own
    const char* caption;
    QMessageBox::ButtonRole role;
    uint16_t result;
};

// German captions are set here rather than left to Qt's translations, which may be missing.
const std::array<ButtonInfo, 11> kButtons = {{
    {mbYes, QMessageBox::Yes, "Ja", QMessageBox::YesRole, mrYes},
    {mbNo, QMessageBox::No, "Nein", QMessageBox::NoRole, mrNo},
    {mbOK, QMessageBox::Ok, "OK", QMessageBox::AcceptRole, mrOk},
    {mbCancel, QMessageBox::Cancel, "Abbrechen", QMessageBox::RejectRole, mrCancel},
    {mbAbort, QMessageBox::Abort, "Abbrechen", QMessageBox::RejectRole, mrAbort},
    {mbRetry, QMessageBox::Retry, "Wiederholen", QMessageBox::AcceptRole, mrRetry},
    {mbIgnore, QMessageBox::Ignore, "Ignorieren", QMessageBox::AcceptRole, mrIgnore},
    {mbAll, QMessageBox::NoButton, "Alle", QMessageBox::AcceptRole, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, "Nein, keine", QMessageBox::NoRole, mrNoToAll},
    {mbYesToAll, QMessageBox::YesToAll, "Ja, alle", QMessageBox::YesRole, mrYesToAll},
    {mbHelp, QMessageBox::Help, "Hilfe", QMessageBox::HelpRole, mrHelp},
}};

// Room a title bar takes beside its text: close, maximise and minimise buttons
// and the margins, as window managers commonly draw them.
constexpr int kTitleBarControls = 3 * 32 + 2 * 16;

const char* const kResultProperty = "vorlixModalResult";
const char* const kBitProperty = "vorlixButtonBit";

QMessageBox::Icon IconOf(TMsgKind kind)
{
    switch (static_cast<int>(kind) % 128) {
    case mkWarning: return QMessageBox::Warning;
    case mkError: return QMessageBox::Critical;
    case mkInformation: return QMessageBox::Information;
    case mkConfirmation: return QMessageBox::Question;
    default: return QMessageBox::NoIcon; // the custom kind brings no picture of its own
    }
}

} // namespace

QString MsgTitle(TMsgKind kind)
{
    if (kind >= mkWarning && kind < mkCustom)
        return QStringLiteral("Vorlix – ") + QString::fromUtf8(kKindCaptions[static_cast<size_t>(kind)]);
    return QStringLiteral("Vorlix");
}

TMsgBox::TMsgBox(const QString& title, const QString& text, TMsgKind kind, uint16_t buttons, QWidget* owner)
    : QMessageBox(owner)
{
    setWindowTitle(title);
    setText(text);
    setTextFormat(Qt::PlainText);
    for (const ButtonInfo& b : kButtons) {
        if (!(buttons & b.bit))
            continue;
        QAbstractButton* button = b.standard != QMessageBox::NoButton
            ? static_cast<QAbstractButton*>(addButton(b.standard))
            : addButton(QString(), b.role);
        button->setText(QString::fromUtf8(b.caption));
        button->setProperty(kResultProperty, b.result);
        button->setProperty(kBitProperty, static_cast<int>(b.bit));
    }
    setIcon(IconOf(kind));
    setAccessibleName(title);
}

QAbstractButton* TMsgBox::ButtonFor(TMsgButton bit) const
{
    for (QAbstractButton* b : buttons()) {
        if (b->property(kBitProperty).toInt() == static_cast<int>(bit))
            return b;
    }
    return nullptr;
}

uint16_t TMsgBox::ModalResult() const
{
    QAbstractButton* b = clickedButton();
    if (!b)
        return mrNone;
    // An empty bar gets Qt's own OK button, which carries no result of ours.
    const QVariant v = b->property(kResultProperty);
    return v.isValid() ? static_cast<uint16_t>(v.toUInt()) : static_cast<uint16_t>(mrOk);
}

void TMsgBox::SetEscapeAnswer(TMsgButton button)
{
    escapeAnswer_ = ButtonFor(button);
}

// QMessageBox answers Escape and the close box with a button it guesses; here
// only the button the caller named for them may, else nothing but a click ends
// the dialog.
void TMsgBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Cancel)) {
        event->accept();
        if (escapeAnswer_)
            escapeAnswer_->click();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

void TMsgBox::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (escapeAnswer_)
        escapeAnswer_->click();
}

int TMsgBox::TitleWidth() const
{
    // Window managers draw titles bold and often larger than the dialog's text.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    if (titleFont.pointSizeF() > 0)
        titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    return QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + kTitleBarControls;
}

void TMsgBox::showEvent(QShowEvent* event)
{
    // QMessageBox sizes itself to its text and allows the title only 50 pixels
    // beside it, so a short text cuts the title ("Last…ation"). A spacer across
    // the whole layout widens it; the box rebuilds its layout at times, so the
    // spacer is put into the one it has now.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()); grid && !grid->property("vorlixTitleRoom").toBool()) {
        int width = TitleWidth();
        if (const QScreen* s = screen())
            width = std::min(width, s->availableGeometry().width() / 2);
        const QMargins m = grid->contentsMargins();
        grid->addItem(new QSpacerItem(width - m.left() - m.right(), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
        grid->setProperty("vorlixTitleRoom", true);
    }
    QMessageBox::showEvent(event);
}

void TMsgBox::reject()
{
}

uint16_t ShowMsgBox(TMsgBox& box)
{
    // Let the window underneath repaint before the modal loop takes over.
    QCoreApplication::processEvents();
    QApplication::beep();
    if (MsgDialogHook) {
        if (const std::optional<uint16_t> answer = MsgDialogHook(box))
            return *answer;
    }
    box.exec();
    return box.ModalResult();
}

uint16_t MsgDialog(const QString& text, TMsgKind kind, uint16_t buttons)
{
    TMsgBox box(MsgTitle(kind), text, kind, buttons, QApplication::activeWindow());
    return ShowMsgBox(box);
}

uint16_t MsgInfo(const QString& text)
{
    return MsgDialog(text, mkInformation, mbOK);
}

bool MsgConfirm(const QString& text)
{
    return MsgDialog(text, mkConfirmation, mbYes | mbNo) == mrYes;
}

bool MsgConfirmDefaultNo(const QString& text, const QString& details)
{
    TMsgBox box(MsgTitle(mkConfirmation), text, mkConfirmation, mbYes | mbNo, QApplication::activeWindow());
    // The default button also takes the focus, so a stray Enter or Space keeps the files.
    box.setDefaultButton(qobject_cast<QPushButton*>(box.ButtonFor(mbNo)));
    box.SetEscapeAnswer(mbNo);
    if (!details.isEmpty())
        box.setDetailedText(details);
    return ShowMsgBox(box) == mrYes;
}

uint16_t MsgReport(const QString& text, const QString& details, TMsgKind kind)
{
    TMsgBox box(MsgTitle(kind), text, kind, mbOK, QApplication::activeWindow());
    if (!details.isEmpty())
        box.setDetailedText(details);
    return ShowMsgBox(box);
}

} // namespace vorlix
