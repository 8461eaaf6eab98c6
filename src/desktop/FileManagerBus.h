#pragma once
#include <functional>
#include <memory>
#include <string>

#include <QStringList>

class QDBusConnection;
class QObject;

namespace vorlix {

// The desktop's file manager as the session bus offers it
// (org.freedesktop.FileManager1). Apart so that tests, where no file manager
// runs, can put a recording stand-in in its place.
//
// A request never blocks: answered gets, exactly once and on the caller's thread,
// whether a file manager took it (false when it refused, none answered in time or
// there is no bus); it may come at once or later.
class FileManagerBus {
public:
    using Answered = std::function<void(bool taken)>;
    virtual ~FileManagerBus() = default;
    virtual void ShowItems(const QStringList& uris, Answered answered) = 0;
    virtual void ShowItemProperties(const QStringList& uris, Answered answered) = 0;
};

// The file manager on a bus, the session bus unless named.
class DBusFileManager : public FileManagerBus {
public:
    // No answer after timeoutMs counts as none; one that comes later is dropped.
    explicit DBusFileManager(int timeoutMs = 5000);
    DBusFileManager(const QDBusConnection& bus, int timeoutMs);
    ~DBusFileManager() override;

    void ShowItems(const QStringList& uris, Answered answered) override;
    void ShowItemProperties(const QStringList& uris, Answered answered) override;

private:
    void call(const char* method, const QStringList& uris, Answered answered);

    std::unique_ptr<QDBusConnection> bus_; // none: the session bus when asked
    int timeoutMs_;
    // Parent of the calls under way, so none answers into a gone object.
    std::unique_ptr<QObject> calls_;
};

// A file URI of a path, every byte outside the unreserved ones percent-encoded,
// so that names that are not UTF-8 arrive as they are.
QString FileUri(const std::string& path);

} // namespace vorlix
