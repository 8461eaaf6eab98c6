#pragma once
#include <string>

#include <QObject>

namespace vorlix {

// One running instance per user. The first instance holds an flock on a lock file
// in a folder of the user's own for its whole run and listens on a local socket
// beside it; a later start finds the lock taken, asks the first over the socket to
// come to the front, and ends. The kernel drops the lock of a crashed instance, and
// its socket file is replaced by the next first instance. The folder is never one
// that another user could make first: no other user can block the guard, take the
// socket or talk to it.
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
    // folder of this user, else <name> in the user's cache folder ($XDG_CACHE_HOME,
    // else ~/.cache; made private, created when missing). Empty when neither can
    // be had: the program then runs unguarded, for reasons of the user's own only.
    std::string RuntimeFolder() const;
    std::string LockPath() const;
    std::string SocketPath() const;

signals:
    // A later start asked this instance to show its window.
    void ActivationRequested();

private:
    void acceptConnection();
    int bindSocket() const;

    std::string name_;
    std::string folder_;
    std::string fileStem_; // name of lock and socket without the ending
    int lockFd_ = -1;
    int listenFd_ = -1;
};

} // namespace vorlix
