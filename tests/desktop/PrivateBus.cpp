/*
 * Starts a private dbus-daemon from a config file written into the temp dir, reads the address it
 * prints, and hands out named connections to it, which the destructor drops before it stops the
 * daemon. HeldFileManager exports its slots under the FileManager1 name on a connection given to
 * Serve, counts every call, and, unless answers is set, delays the reply and keeps the message so
 * AnswerHeld can reply later. Serve has to come before AnswerHeld, because the replies go out on
 * the connection Serve stores.
 */
#include "PrivateBus.h"

#include <fstream>

namespace vorlix::test {

PrivateBus::PrivateBus()
{
    const std::string config = dir_ / "bus.conf";
    // The bus listens on a unix socket inside the temp dir and lets any connection own any name
    // and send to any destination.
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n  <type>session</type>\n"
                             "  <listen>unix:path="
                          << (dir_ / "bus")
                          << "</listen>\n  <auth>EXTERNAL</auth>\n"
                             "  <policy context=\"default\">\n"
                             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                             "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n"
                             "  </policy>\n</busconfig>\n";
    // With --nofork the daemon stays this QProcess, so the destructor can stop it, and
    // --print-address=1 writes the address to stdout, where it is read below.
    daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                                                  QStringLiteral("--config-file=") + QString::fromStdString(config)});
    // On failure why_ gets the reason and address_ stays empty, as Address documents.
    if (!daemon_.waitForStarted(5000)) {
        why_ = QStringLiteral("dbus-daemon startet nicht: ") + daemon_.errorString();
        return;
    }
    // Waits up to 5 s at a time until a whole line is on stdout; a wait that times out ends the
    // loop, and readLine then gives an empty address.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (address_.isEmpty())
        why_ = QStringLiteral("dbus-daemon nennt keine Adresse: ") + QString::fromUtf8(daemon_.readAllStandardError());
}

PrivateBus::~PrivateBus()
{
    // Each name Connect handed out is dropped before the daemon goes away.
    for (const QString& name : connections_)
        QDBusConnection::disconnectFromBus(name);
    if (daemon_.state() != QProcess::NotRunning) {
        // Asks politely first, kills after 3 s, and the second wait reaps the process either way.
        daemon_.terminate();
        if (!daemon_.waitForFinished(3000))
            daemon_.kill();
        daemon_.waitForFinished(3000);
    }
}

QDBusConnection PrivateBus::Connect(const QString& name)
{
    connections_.append(name);
    return QDBusConnection::connectToBus(address_, name);
}

bool HeldFileManager::Serve(QDBusConnection bus)
{
    bus_ = bus;
    // registerObject is tried only when the well-known name was obtained.
    return bus.registerService(QStringLiteral("org.freedesktop.FileManager1"))
        && bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), this, QDBusConnection::ExportAllSlots);
}

void HeldFileManager::AnswerHeld()
{
    // Each held call gets an empty reply; clearing the list keeps a second AnswerHeld from
    // answering a call twice.
    for (const QDBusMessage& call : held_)
        bus_.send(call.createReply());
    held_.clear();
}

void HeldFileManager::ShowItems(const QStringList&, const QString&)
{
    take();
}

void HeldFileManager::ShowItemProperties(const QStringList&, const QString&)
{
    take();
}

void HeldFileManager::take()
{
    // A call is counted whether it is answered at once or held; with answers set, Qt sends the
    // reply itself when the slot returns.
    ++calls;
    if (answers)
        return;
    // Tells Qt not to reply on return, so the caller waits until AnswerHeld sends the reply built
    // from this message.
    setDelayedReply(true);
    held_.append(message());
}

} // namespace vorlix::test
