#pragma once
#include <string>

#include <QObject>

class QLocalServer;

namespace vorlix {

// One running instance per user. The first instance holds an flock on a lock file
// in the user's runtime folder for its whole run and listens on a local socket
// beside it; a later start finds the lock taken, asks the first over the socket to
// come to the front, and ends. The kernel drops the lock of a crashed instance, and
// its socket file is replaced by the next first instance.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(std::string name = "vorlix", QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another instance runs (it has been asked to come to the front).
    // Needs no application object, so it can run before one exists. When the
    // guard cannot be set up at all, the program runs unguarded: false.
    bool AlreadyRunning();
    // The first instance listens for later starts; needs the application object.
    bool Listen();

    // The per-user folder of lock and socket: $XDG_RUNTIME_DIR when it is a private
    // folder of this user, else /tmp/<name>-<uid> (0700, created when missing).
    std::string RuntimeFolder() const;
    std::string LockPath() const;
    std::string SocketPath() const;

signals:
    // A later start asked this instance to show its window.
    void ActivationRequested();

private:
    void acceptConnection();

    std::string name_;
    std::string folder_;
    int lockFd_ = -1;
    QLocalServer* server_ = nullptr;
};

} // namespace vorlix
