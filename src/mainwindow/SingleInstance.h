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

    // True when another instance runs (it has been asked to come to the front).
    // Needs no application object, so it can run before one exists.
    bool AlreadyRunning() { return guard_.AlreadyRunning(); }
    // The first instance listens for later starts; needs the application object.
    bool Listen();

    std::string RuntimeFolder() const { return guard_.RuntimeFolder(); }
    std::string LockPath() const { return guard_.LockPath(); }
    std::string SocketPath() const { return guard_.SocketPath(); }

signals:
    // A later start asked this instance to show its window.
    void ActivationRequested();

private:
    void acceptConnection();

    InstanceGuard guard_;
};

} // namespace vorlix
