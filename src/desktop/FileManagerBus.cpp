/*
 * Sends show-items and show-properties requests to the freedesktop FileManager1 service as
 * asynchronous bus calls and reports through answered whether one was taken. Both public methods
 * go through call, which picks the bus, builds the message and hands the pending call to a watcher
 * parented to calls_. Destroying the DBusFileManager destroys calls_ and with it every watcher
 * still waiting, so an answer arriving after that reaches no callback.
 */
#include "desktop/FileManagerBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

#include "platform/PercentEncoding.h"

namespace vorlix {

DBusFileManager::DBusFileManager(int timeoutMs)
    : timeoutMs_(timeoutMs)
    , calls_(std::make_unique<QObject>())
{
}

DBusFileManager::DBusFileManager(const QDBusConnection& bus, int timeoutMs)
    : bus_(std::make_unique<QDBusConnection>(bus))
    , timeoutMs_(timeoutMs)
    , calls_(std::make_unique<QObject>())
{
}

DBusFileManager::~DBusFileManager() = default;

void DBusFileManager::call(const char* method, const QStringList& uris, Answered answered)
{
    // With no bus given, the session bus is looked up on each request rather than once at
    // construction.
    QDBusConnection bus = bus_ ? *bus_ : QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Answering before call returns is allowed by the interface; callers must not assume
        // answered comes later.
        answered(false);
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                          QStringLiteral("/org/freedesktop/FileManager1"),
                                                          QStringLiteral("org.freedesktop.FileManager1"),
                                                          QString::fromLatin1(method));
    // Both methods take the list of URIs followed by a startup id, sent here as an empty string.
    message << uris << QString(); // no startup id
    // The bus ends the call with an error once the time is up, so the watcher
    // finishes once: with the answer, or with the timeout and never again.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, timeoutMs_), calls_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [answered = std::move(answered)](QDBusPendingCallWatcher* done) {
                         // deleteLater rather than delete, because the watcher is still emitting
                         // finished at this point.
                         done->deleteLater();
                         // isError is set for a refusal, for a missing service and for the timeout
                         // alike, so all of them report not taken.
                         answered(!done->isError());
                     });
}

void DBusFileManager::ShowItems(const QStringList& uris, Answered answered)
{
    call("ShowItems", uris, std::move(answered));
}

void DBusFileManager::ShowItemProperties(const QStringList& uris, Answered answered)
{
    call("ShowItemProperties", uris, std::move(answered));
}

QString FileUri(const std::string& path)
{
    // The URI holds only ASCII once the bytes are percent-encoded, so Latin-1 keeps every byte as
    // it is.
    return QString::fromLatin1(FileUriOf(path));
}

} // namespace vorlix
