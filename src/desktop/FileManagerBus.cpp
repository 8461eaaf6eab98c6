#include "desktop/FileManagerBus.h"

#include <string_view>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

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
    QDBusConnection bus = bus_ ? *bus_ : QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        answered(false);
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                          QStringLiteral("/org/freedesktop/FileManager1"),
                                                          QStringLiteral("org.freedesktop.FileManager1"),
                                                          QString::fromLatin1(method));
    message << uris << QString(); // no startup id
    // The bus ends the call with an error once the time is up, so the watcher
    // finishes once: with the answer, or with the timeout and never again.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, timeoutMs_), calls_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [answered = std::move(answered)](QDBusPendingCallWatcher* done) {
                         done->deleteLater();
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
    static const char kHex[] = "0123456789ABCDEF";
    QString uri = QStringLiteral("file://");
    for (const unsigned char c : path) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || std::string_view("-._~/").find(static_cast<char>(c)) != std::string_view::npos;
        if (keep) {
            uri += QLatin1Char(static_cast<char>(c));
        } else {
            uri += QLatin1Char('%');
            uri += QLatin1Char(kHex[c >> 4]);
            uri += QLatin1Char(kHex[c & 15]);
        }
    }
    return uri;
}

} // namespace vorlix
