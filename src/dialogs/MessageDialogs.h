#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include <QMessageBox>
#include <QString>

namespace vorlix {

enum TMsgKind : int { mkWarning = 0, mkError = 1, mkInformation = 2, mkConfirmation = 3, mkCustom = 4 };

// Button set: bit n stands for button n.
enum TMsgButton : uint16_t {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
};

// Modal results, numbered as the rest of the program expects them.
enum TModalResult : uint16_t {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrHelp = 9,
    mrAll = 12,
    mrNoToAll = 13,
    mrYesToAll = 14,
};

// The dialog itself: a message box that only a button can end.
class TMsgBox : public QMessageBox {
    Q_OBJECT
public:
    TMsgBox(const QString& title, const QString& text, TMsgKind kind, uint16_t buttons, QWidget* owner);

    // Modal result of the button that ended the dialog (mrNone while none has).
    uint16_t ModalResult() const;
    // The button that stands for bit n of the button set, or nullptr.
    QAbstractButton* ButtonFor(TMsgButton button) const;

    // Escape and the close box then give this button's answer; without it only a
    // click ends the dialog.
    void SetEscapeAnswer(TMsgButton button);

    // Width the window needs so that the title bar shows the whole title beside
    // its buttons.
    int TitleWidth() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

public slots:
    void reject() override;

private:
    QAbstractButton* escapeAnswer_ = nullptr;
};

// Window title that belongs to a kind.
QString MsgTitle(TMsgKind kind);

// Shows a box built by the caller (own captions, default button) as every message
// is shown: the window underneath repainted, a beep, the test hook; returns the
// modal result.
uint16_t ShowMsgBox(TMsgBox& box);
// Shows Text as a modal dialog of Kind with the buttons of the set; returns the modal result.
uint16_t MsgDialog(const QString& text, TMsgKind kind, uint16_t buttons);
// Information with an OK button.
uint16_t MsgInfo(const QString& text);
// Question answered by Yes (true) or No (false).
bool MsgConfirm(const QString& text);
// A question whose safe answer is No: No is the default button and has the focus,
// Escape and the close box answer No, and details (a long list, say) show under
// the dialog's details button when not empty.
bool MsgConfirmDefaultNo(const QString& text, const QString& details);
// A message of kind with an OK button and, when not empty, details under the
// dialog's details button.
uint16_t MsgReport(const QString& text, const QString& details, TMsgKind kind = mkInformation);

// For tests only: when set, it receives every dialog fully built just before it
// would be shown. A returned value is taken as the answer and the dialog is not
// shown; std::nullopt shows it as usual (so a test can drive the real dialog).
using MsgDialogHookFn = std::function<std::optional<uint16_t>(TMsgBox& box)>;
extern MsgDialogHookFn MsgDialogHook;

} // namespace vorlix
