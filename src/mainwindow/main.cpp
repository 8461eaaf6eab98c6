#include <csignal>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QSocketNotifier>

#include "mainwindow/CommandLine.h"
#include "mainwindow/DisplayCheck.h"
#include "mainwindow/QtTranslation.h"
#include "mainwindow/SingleInstance.h"
#include "mainwindow/TfrmVorlix.h"
#include "platform/FileWriting.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void OnTerminate(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

} // namespace

int main(int argc, char* argv[])
{
    if (const std::optional<int> exitCode = vorlix::CommandLine::AnswerOnConsole(argc, argv))
        return *exitCode;

    // A copy beyond "ulimit -f" fails and is reported; the window stays.
    vorlix::IgnoreFileSizeSignal();

    vorlix::SingleInstance guard;
    if (guard.TakeLock() == vorlix::InstanceGuard::Lock::HeldByAnother) {
        // Whether it answered or not, a second window is not opened.
        if (const std::optional<std::string> saved = vorlix::CommandLine::SavedSearch(argc, argv))
            guard.OpenInRunningInstance(*saved);
        else
            guard.RaiseRunningInstance();
        return 0;
    }

    vorlix::DisplayCheck displayCheck;
    QApplication app(argc, argv);
    displayCheck.Passed();
    QApplication::setApplicationName(QStringLiteral("Vorlix"));
    QApplication::setDesktopFileName(QStringLiteral("org.example.vorlix"));
    if (!vorlix::InstallQtTranslation(app))
        qWarning("vorlix: Qt-Übersetzung qtbase_de.qm nicht gefunden, Qts eigene Texte bleiben englisch");

    // Qt has taken its own options out of argv by now: a folder or a saved search.
    const std::string folder = argc > 1 ? argv[1] : "";
    vorlix::TfrmVorlix window(QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString(), folder);
    QObject::connect(&guard, &vorlix::SingleInstance::ActivationRequested, &window, &vorlix::TfrmVorlix::Activate);
    QObject::connect(&guard, &vorlix::SingleInstance::OpenRequested, &window, &vorlix::TfrmVorlix::OpenSavedSearchWhenFree);

    // A logout or kill ends the program through the window, so the settings are kept.
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
            char buf[16];
            while (::read(g_signalPipe[0], buf, sizeof(buf)) > 0) {
            }
            window.close();
        });
        struct sigaction sa {};
        sa.sa_handler = OnTerminate;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGHUP, &sa, nullptr);
    }
    // Only now: whoever finds us listening may also end us by a signal.
    guard.Listen();

    window.show();
    return QApplication::exec();
}
