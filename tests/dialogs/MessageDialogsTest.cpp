/*
 * Tests the message dialogs through MsgDialogHook. DriveDialog installs a hook that records the
 * title, text, icon and button captions of each box. It returns no answer, so the real modal
 * dialog opens, and it posts its action to run once the box's loop turns. Each test builds a
 * DriveDialog before calling a Msg function and compares the result with the button the action
 * clicked. The destructor removes the hook, and TryToEscape checks that Escape and a close request
 * leave a box open and undecided.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "dialogs/MessageDialogs.h"

using namespace vorlix;

namespace {

// Lets the real dialog come up, then runs act on it inside its modal loop.
class DriveDialog {
public:
    explicit DriveDialog(std::function<void(TMsgBox&)> act)
    {
        // The hook captures this, so the DriveDialog must outlive every Msg call made while it is
        // installed; captions gather the texts of the buttons in the box's order.
        MsgDialogHook = [this, act](TMsgBox& box) -> std::optional<uint16_t> {
            title = box.windowTitle();
            text = box.text();
            icon = box.icon();
            for (QAbstractButton* b : box.buttons())
                captions << b->text();
            // A zero-delay timer fires only once the dialog's modal loop runs, so act sees the box
            // shown; with the box as context the action is dropped if the box is gone first.
            QTimer::singleShot(0, &box, [&box, act] {
                EXPECT_TRUE(box.isVisible());
                act(box);
            });
            // No value lets the dialog open; a value would be taken as the answer without showing
            // it, as HookAnswerSkipsTheDialog shows.
            return std::nullopt;
        };
    }
    // Clearing the hook keeps later tests from calling into this destroyed object through the
    // captured this.
    ~DriveDialog() { MsgDialogHook = nullptr; }

    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList captions;
};

// Escape, the close box and a window-manager close must all leave the dialog open.
void TryToEscape(TMsgBox& box)
{
    // Escape, then a close request, then one event pass so any queued close is handled before the
    // box is checked; mrNone shows no answer was chosen.
    QTest::keyClick(&box, Qt::Key_Escape);
    box.close();
    QApplication::processEvents();
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.ModalResult(), mrNone);
}

} // namespace

TEST(MessageDialogs, ConfirmIsTrueOnlyForYesAndCannotBeEscaped)
{
    for (const bool yes : {true, false}) {
        DriveDialog d([yes](TMsgBox& box) {
            TryToEscape(box);
            // Only after the escape attempts failed does a real button end the loop, and only Yes
            // may give true.
            box.ButtonFor(yes ? mbYes : mbNo)->click();
        });
        EXPECT_EQ(MsgConfirm(QStringLiteral("Löschen?")), yes);
        EXPECT_EQ(d.title, QStringLiteral("Vorlix – Bestätigung"));
        EXPECT_EQ(d.text, QStringLiteral("Löschen?"));
        EXPECT_EQ(d.icon, QMessageBox::Question);
        EXPECT_EQ(d.captions, (QStringList{QStringLiteral("Ja"), QStringLiteral("Nein")}));
    }
}

// A question whose safe answer is "Nein": that button has the focus, so Space or
// Enter keep things as they are, and Escape or the close box say "Nein" too.
TEST(MessageDialogs, TheSafeAnswerHasTheFocusAndEscapeGivesIt)
{
    const struct {
        const char* how;
        std::function<void(TMsgBox&)> act;
        bool answer;
    } cases[] = {
        {"Escape", [](TMsgBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, false},
        {"close box", [](TMsgBox& box) { box.close(); }, false},
        {"Space on the focus", [](TMsgBox& box) { QTest::keyClick(box.focusWidget(), Qt::Key_Space); }, false},
        {"Ja", [](TMsgBox& box) { box.ButtonFor(mbYes)->click(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QWidget* focus = nullptr;
        QAbstractButton* no = nullptr;
        // Captures by reference, so focus and no are filled inside the modal loop and read after
        // MsgConfirmDefaultNo returns.
        DriveDialog d([&](TMsgBox& box) {
            focus = box.focusWidget();
            no = box.ButtonFor(mbNo);
            c.act(box);
            QApplication::processEvents();
            // If the action left the box open, clicking Yes ends the modal loop so the test fails
            // instead of hanging, and the answer then comes out wrong too.
            if (box.isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                box.ButtonFor(mbYes)->click();
            }
        });
        EXPECT_EQ(MsgConfirmDefaultNo(QStringLiteral("Endgültig löschen?"), QString()), c.answer);
        // The focused widget was the No button, so Space in the third case pressed No.
        EXPECT_EQ(focus, no);
    }
}

TEST(MessageDialogs, InfoEndsOnlyByOk)
{
    DriveDialog d([](TMsgBox& box) {
        TryToEscape(box);
        box.ButtonFor(mbOK)->click();
    });
    EXPECT_EQ(MsgInfo(QStringLiteral("Keine Treffer")), mrOk);
    EXPECT_EQ(d.title, QStringLiteral("Vorlix – Information"));
    EXPECT_EQ(d.icon, QMessageBox::Information);
    EXPECT_EQ(d.captions, QStringList{QStringLiteral("OK")});
}

TEST(MessageDialogs, EveryButtonOfTheSetGivesItsResult)
{
    const struct {
        TMsgButton bit;
        uint16_t result;
    } cases[] = {{mbYes, mrYes},     {mbNo, mrNo},         {mbOK, mrOk},           {mbCancel, mrCancel},
                 {mbAbort, mrAbort}, {mbRetry, mrRetry},   {mbIgnore, mrIgnore},   {mbAll, mrAll},
                 {mbNoToAll, mrNoToAll}, {mbYesToAll, mrYesToAll}, {mbHelp, mrHelp}};
    // Bits 0 through 10 set, the eleven buttons of the table, so every box here shows all eleven
    // captions.
    const uint16_t all = 0x7FF;
    for (const auto& c : cases) {
        DriveDialog d([&c](TMsgBox& box) { box.ButtonFor(c.bit)->click(); });
        // Streaming c.bit names the failing button in the message.
        EXPECT_EQ(MsgDialog(QStringLiteral("x"), mkWarning, all), c.result) << c.bit;
        EXPECT_EQ(d.captions.size(), 11);
    }
}

TEST(MessageDialogs, BitsAboveTenAddNoButton)
{
    // No buttons at all, bit 11 alone, and bits 11 to 15 together; the box is built directly and
    // never shown.
    for (const uint16_t set : {uint16_t(0), uint16_t(1u << 11), uint16_t(0xF800)}) {
        TMsgBox box(QStringLiteral("t"), QStringLiteral("x"), mkCustom, set, nullptr);
        EXPECT_TRUE(box.buttons().isEmpty()) << set;
    }
}

TEST(MessageDialogs, TitlesAndIconsByKind)
{
    const struct {
        int kind;
        const char* title;
        QMessageBox::Icon icon;
    } cases[] = {{mkWarning, "Vorlix – Warnung", QMessageBox::Warning},
                 {mkError, "Vorlix – Fehler", QMessageBox::Critical},
                 {mkInformation, "Vorlix – Information", QMessageBox::Information},
                 {mkConfirmation, "Vorlix – Bestätigung", QMessageBox::Question},
                 {mkCustom, "Vorlix", QMessageBox::NoIcon},
                 {129, "Vorlix", QMessageBox::Critical}, // icons wrap at 128
                 {9, "Vorlix", QMessageBox::NoIcon}};
    for (const auto& c : cases) {
        DriveDialog d([](TMsgBox& box) { box.ButtonFor(mbOK)->click(); });
        MsgDialog(QStringLiteral("x"), static_cast<TMsgKind>(c.kind), mbOK);
        EXPECT_EQ(d.title, QString::fromUtf8(c.title)) << c.kind;
        EXPECT_EQ(d.icon, c.icon) << c.kind;
    }
}

TEST(MessageDialogs, HookAnswerSkipsTheDialog)
{
    QStringList seen;
    // Answering mrYes from the hook skips the box, so no modal widget is left afterwards.
    MsgDialogHook = [&seen](TMsgBox& box) -> std::optional<uint16_t> {
        seen << box.text();
        return mrYes;
    };
    EXPECT_TRUE(MsgConfirm(QStringLiteral("Wirklich?")));
    // Reset by hand because no DriveDialog owns this hook.
    MsgDialogHook = nullptr;
    EXPECT_EQ(seen, QStringList{QStringLiteral("Wirklich?")});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(MessageDialogs, WideEnoughForTitleAndText)
{
    // The title bar draws the title, usually bold, beside at least three buttons.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    const QString longText = QStringLiteral("Dateien können nicht immer in den Papierkorb gelöscht werden, sind also ggf. "
                                            "nicht wieder herzustellen!");
    // A short text, a path and a long sentence that has to wrap.
    for (const QString& text : {QStringLiteral("Keine Treffer"), QStringLiteral("Dateiliste gespeichert in: /tmp/x.txt"), longText}) {
        SCOPED_TRACE(text.toStdString());
        int width = 0;
        bool textWhole = false;
        DriveDialog d([&](TMsgBox& box) {
            width = box.width();
            const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            // Wrapped or not, the label is given the room its text asks for.
            textWhole = label && label->width() >= (label->wordWrap() ? label->minimumSizeHint().width() : label->sizeHint().width())
                && (!label->wordWrap() || label->height() >= label->heightForWidth(label->width()));
            box.ButtonFor(mbOK)->click();
        });
        MsgInfo(text);
        // The width must hold the bold title plus 24 pixels for each of three title-bar buttons: a
        // title 200 pixels wide needs at least 272.
        EXPECT_GE(width, QFontMetrics(titleFont).horizontalAdvance(d.title) + 3 * 24);
        EXPECT_TRUE(textWhole);
        // Never wider than the usable part of the primary screen.
        EXPECT_LE(width, QApplication::primaryScreen()->availableGeometry().width());
    }
}
