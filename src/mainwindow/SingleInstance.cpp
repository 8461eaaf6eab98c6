#include "mainwindow/SingleInstance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>

namespace vorlix {

namespace {

// A folder that only this user can reach; a link or another owner's folder is refused.
bool PrivateFolder(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
        && (st.st_mode & 077) == 0;
}

// Sends the wake-up word; false when nobody listens yet.
bool Knock(const std::string& socketPath)
{
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof(addr.sun_path))
        return false;
    std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    if (ok) {
        static const char kWord[] = "raise\n";
        ok = ::send(fd, kWord, sizeof(kWord) - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof(kWord) - 1);
    }
    ::close(fd);
    return ok;
}

} // namespace

SingleInstance::SingleInstance(std::string name, QObject* parent)
    : QObject(parent)
    , name_(std::move(name))
{
}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

std::string SingleInstance::RuntimeFolder() const
{
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/' && PrivateFolder(xdg))
        return xdg;
    const std::string fallback = "/tmp/" + name_ + "-" + std::to_string(::getuid());
    if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return PrivateFolder(fallback) ? fallback : std::string();
}

std::string SingleInstance::LockPath() const
{
    return folder_.empty() ? std::string() : folder_ + "/" + name_ + ".lock";
}

std::string SingleInstance::SocketPath() const
{
    return folder_.empty() ? std::string() : folder_ + "/" + name_ + ".socket";
}

bool SingleInstance::AlreadyRunning()
{
    folder_ = RuntimeFolder();
    if (folder_.empty())
        return false;
    const std::string lockPath = LockPath();
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0)
        return false;
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0)
        return false;
    const int err = errno;
    ::close(lockFd_);
    lockFd_ = -1;
    if (err != EWOULDBLOCK)
        return false;
    // The first instance may still be starting and not listen yet: knock for a while.
    const std::string socketPath = SocketPath();
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (Knock(socketPath))
            break;
        const timespec pause {0, 100 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    return true;
}

bool SingleInstance::Listen()
{
    if (lockFd_ < 0)
        return false;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = QString::fromLocal8Bit(SocketPath().c_str());
    // We hold the lock, so a socket file still there was left by a crashed instance.
    QLocalServer::removeServer(path);
    if (!server_->listen(path))
        return false;
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return true;
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            const QByteArray word = socket->readAll();
            if (word.startsWith("raise"))
                emit ActivationRequested();
            socket->disconnectFromServer();
        });
    }
}

} // namespace vorlix
