/*
 * Keeps Qt's messages away from the terminal while the application object is being made. The
 * constructor installs HoldMessage, which stores each message in a heap list. A fatal message
 * instead prints the German notice and ends the program at once. Passed, which the destructor also
 * calls, puts the earlier handler back and replays the held messages through it, or through Qt's
 * default output when there was none. The held list and the earlier handler are file-scope globals
 * shared by HoldMessage and Passed.
 */
#include "mainwindow/DisplayCheck.h"

#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <QString>
#include <QtGlobal>

namespace vorlix {

const char* const kNoDisplayMessage =
    "vorlix: Keine grafische Sitzung gefunden (weder X11 noch Wayland ist erreichbar).\n"
    "Vorlix braucht eine Anzeige; die Suche auf der Konsole bietet vorlix-find.\n";

namespace {

// The context's texts point into Qt's static data: they outlive the check.
struct HeldMessage {
    QtMsgType type;
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString text;
};

QtMessageHandler g_previous = nullptr;
std::vector<HeldMessage>* g_held = nullptr;

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // ::write and ::_exit bypass stdio buffers and exit handlers, so the notice is the only text
    // printed and the status is 2.
    if (type == QtFatalMsg) {
        // Only the platform plugin fails this early; Qt would abort right after.
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kNoDisplayMessage, std::char_traits<char>::length(kNoDisplayMessage));
        ::_exit(2);
    }
    g_held->push_back({type, context.file, context.line, context.function, context.category, text});
}

} // namespace

DisplayCheck::DisplayCheck()
{
    g_held = new std::vector<HeldMessage>;
    g_previous = qInstallMessageHandler(HoldMessage);
}

DisplayCheck::~DisplayCheck()
{
    Passed();
}

void DisplayCheck::Passed()
{
    if (!active_)
        return;
    // Cleared first, so the destructor's call after an explicit Passed returns at once.
    active_ = false;
    // Reinstalled before the replay: messages raised during it take the usual way instead of
    // reaching HoldMessage, whose list is deleted below.
    qInstallMessageHandler(g_previous);
    std::vector<HeldMessage> held = std::move(*g_held);
    delete g_held;
    g_held = nullptr;
    for (const HeldMessage& m : held) {
        // Rebuilt from the saved pointers, which still point into Qt's static data.
        const QMessageLogContext context(m.file, m.line, m.function, m.category);
        if (g_previous)
            g_previous(m.type, context, m.text);
        else
            qt_message_output(m.type, context, m.text);
    }
}

} // namespace vorlix
