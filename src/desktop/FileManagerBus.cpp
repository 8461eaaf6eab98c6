#include "desktop/FileManagerBus.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include "platform/PercentEncoding.h"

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
    return QString::fromLatin1(FileUriOf(path));
}

} // namespace vorlix
