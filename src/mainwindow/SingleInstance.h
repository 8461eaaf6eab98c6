#pragma once
#include <string>

#include <QObject>

#include "platform/InstanceGuard.h"

namespace vorlix {

// One running instance per user (see InstanceGuard): the guard, with the first
// instance's socket watched by the window's event loop.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(std::string name = "vorlix", QObject* parent = nullptr);

    // Both need no application object, so they can run before one exists.
    InstanceGuard::Lock TakeLock() { return guard_.TakeLock(); }
    bool RaiseRunningInstance() const { return guard_.RaiseRunningInstance(); }
    bool OpenInRunningInstance(const std::string& path) const { return guard_.OpenInRunningInstance(path); }
    // The first instance listens for later starts; needs the application object.
    bool Listen();

    std::string RuntimeFolder() const { return guard_.RuntimeFolder(); }
    std::string LockPath() const { return guard_.LockPath(); }
    std::string SocketPath() const { return guard_.SocketPath(); }

signals:
    // A later start asked this instance to show its window.
    void ActivationRequested();
    // A later start asked this instance to open a saved search (an absolute path).
    void OpenRequested(const std::string& path);

private:
    void acceptConnection();

    InstanceGuard guard_;
};

} // namespace vorlix
