#include "platform/InstanceGuard.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include "platform/FileWriting.h"
#include "platform/XdgBaseFolder.h"

namespace vorlix {

namespace {

// A folder that only this user can reach; a link or another owner's folder is refused.
bool PrivateFolder(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
        && (st.st_mode & 077) == 0;
}

// This machine's name, so that a home shared over the network holds one guard per machine.
std::string HostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof(name) - 1) != 0)
        return "host";
    for (char* c = name; *c; ++c)
        if (*c == '/')
            *c = '_';
    return name;
}

// The address of a socket file; a path too long for one is reached through the
// descriptor of its folder (dirFd, to be closed by the caller after use).
bool SocketAddress(const std::string& folder, const std::string& file, sockaddr_un& addr, int& dirFd)
{
    addr = {};
    addr.sun_family = AF_UNIX;
    dirFd = -1;
    std::string path = folder + "/" + file;
    if (path.size() >= sizeof(addr.sun_path)) {
        dirFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0)
            return false;
        path = "/proc/self/fd/" + std::to_string(dirFd) + "/" + file;
        if (path.size() >= sizeof(addr.sun_path))
            return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

constexpr std::string_view kRaise = "raise\n";
// Followed by the path and a NUL byte, which no path holds.
constexpr std::string_view kOpen = "open\n";
// Longer requests are not ours.
constexpr size_t kMostRequest = kOpen.size() + (64 << 10);

bool SendAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Sends one request; false when nobody listens yet.
bool Knock(const std::string& folder, const std::string& file, std::string_view request)
{
    sockaddr_un addr;
    int dirFd = -1;
    if (!SocketAddress(folder, file, addr, dirFd)) {
        if (dirFd >= 0)
            ::close(dirFd);
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0
        && SendAll(fd, request);
    if (fd >= 0)
        ::close(fd);
    if (dirFd >= 0)
        ::close(dirFd);
    return ok;
}

} // namespace

InstanceGuard::InstanceGuard(std::string name)
    : name_(std::move(name))
{
}

InstanceGuard::~InstanceGuard()
{
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        // Still under the lock: nobody else uses this socket file.
        const std::string path = SocketPath();
        if (!path.empty())
            ::unlink(path.c_str());
    }
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

std::string InstanceGuard::RuntimeFolder() const
{
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/' && PrivateFolder(xdg))
        return xdg;
    // Not /tmp: another user could make the folder there first and so switch the
    // guard off. The user's own cache folder nobody else can take.
    const std::string cache = XdgBaseFolder("XDG_CACHE_HOME", ".cache") + "/" + name_;
    return cache[0] == '/' && MakePrivateFolder(cache) == 0 ? cache : std::string();
}

std::string InstanceGuard::LockPath() const
{
    return folder_.empty() ? std::string() : folder_ + "/" + fileStem_ + ".lock";
}

std::string InstanceGuard::SocketPath() const
{
    return folder_.empty() ? std::string() : folder_ + "/" + fileStem_ + ".socket";
}

InstanceGuard::Lock InstanceGuard::TakeLock()
{
    folder_ = RuntimeFolder();
    if (folder_.empty())
        return Lock::Unavailable;
    // The runtime folder belongs to this machine; a cache folder may be shared by several.
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    fileStem_ = xdg && folder_ == xdg ? name_ : name_ + "-" + HostName();
    const std::string lockPath = LockPath();
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0)
        return Lock::Unavailable;
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0)
        return Lock::Taken;
    const int err = errno;
    ::close(lockFd_);
    lockFd_ = -1;
    return err == EWOULDBLOCK ? Lock::HeldByAnother : Lock::Unavailable;
}

bool InstanceGuard::RaiseRunningInstance() const
{
    return sendRequest(kRaise);
}

bool InstanceGuard::OpenInRunningInstance(const std::string& path) const
{
    std::string request(kOpen);
    request += path;
    request += '\0';
    return request.size() <= kMostRequest && sendRequest(request);
}

bool InstanceGuard::sendRequest(std::string_view request) const
{
    if (folder_.empty())
        return false;
    // The first instance may still be starting and not listen yet: knock for a while.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (Knock(folder_, fileStem_ + ".socket", request))
            return true;
        const timespec pause {0, 100 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    return false;
}

int InstanceGuard::bindSocket() const
{
    const std::string file = fileStem_ + ".socket";
    sockaddr_un addr;
    int dirFd = -1;
    int fd = -1;
    if (SocketAddress(folder_, file, addr, dirFd)) {
        // We hold the lock, so a socket file still there was left by a crashed instance.
        ::unlink(addr.sun_path);
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd >= 0 && (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd, 8) != 0)) {
            ::close(fd);
            fd = -1;
        }
    }
    if (dirFd >= 0)
        ::close(dirFd);
    return fd;
}

int InstanceGuard::Listen()
{
    if (lockFd_ < 0 || listenFd_ >= 0)
        return -1;
    listenFd_ = bindSocket();
    return listenFd_;
}

int InstanceGuard::Accept()
{
    return ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
}

InstanceGuard::Request InstanceGuard::ReadRequest(int connection, std::string& received)
{
    using Kind = Request::Kind;
    bool ended = false;
    char buffer[4096];
    while (received.size() <= kMostRequest) {
        const ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            break;
        if (n <= 0) {
            ended = true;
            break;
        }
        received.append(buffer, static_cast<size_t>(n));
    }
    const std::string_view got(received);
    const auto beginsWith = [got](std::string_view word) { return got.substr(0, word.size()) == word; };
    const auto mayBecome = [got](std::string_view word) { return got.size() < word.size() && word.substr(0, got.size()) == got; };
    // What follows "raise" does not matter.
    const std::string_view raise = kRaise.substr(0, 5);
    if (beginsWith(raise))
        return {Kind::Raise, {}};
    if (beginsWith(kOpen)) {
        if (const size_t end = got.find('\0', kOpen.size()); end != std::string_view::npos)
            return end > kOpen.size() ? Request{Kind::Open, std::string(got.substr(kOpen.size(), end - kOpen.size()))}
                                      : Request{Kind::Other, {}};
    } else if (!mayBecome(raise) && !mayBecome(kOpen)) {
        return {Kind::Other, {}};
    }
    return {ended || received.size() > kMostRequest ? Kind::Other : Kind::NotYet, {}};
}

void InstanceGuard::Hangup(int connection)
{
    ::close(connection);
}

} // namespace vorlix
