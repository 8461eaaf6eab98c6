#pragma once
#include <string>

#include <QStringList>

namespace vorlix {

// The desktop's file manager as the session bus offers it
// (org.freedesktop.FileManager1). Apart so that tests, where no file manager
// runs, can put a recording stand-in in its place.
class FileManagerBus {
public:
    virtual ~FileManagerBus() = default;
    // Each returns whether a file manager took the request.
    virtual bool ShowItems(const QStringList& uris) = 0;
    virtual bool ShowItemProperties(const QStringList& uris) = 0;
};

// The file manager on the session bus; false when none answers in time.
class DBusFileManager : public FileManagerBus {
public:
    bool ShowItems(const QStringList& uris) override;
    bool ShowItemProperties(const QStringList& uris) override;
};

// A file URI of a path, every byte outside the unreserved ones percent-encoded,
// so that names that are not UTF-8 arrive as they are.
QString FileUri(const std::string& path);

} // namespace vorlix
