#include "desktop/FileManagerBus.h"

#include <string_view>

#include <QDBusConnection>
#include <QDBusMessage>

namespace vorlix {

namespace {

constexpr int kBusTimeoutMs = 5000;

bool CallFileManager(const char* method, const QStringList& uris)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QString::fromLatin1(method));
    call << uris << QString(); // no startup id
    const QDBusMessage reply = bus.call(call, QDBus::Block, kBusTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

bool DBusFileManager::ShowItems(const QStringList& uris)
{
    return CallFileManager("ShowItems", uris);
}

bool DBusFileManager::ShowItemProperties(const QStringList& uris)
{
    return CallFileManager("ShowItemProperties", uris);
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
