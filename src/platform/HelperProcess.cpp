/*
 * Starts a helper program with posix_spawn and talks to it over a SOCK_SEQPACKET socket pair, so
 * each send and receive moves one whole record, which can carry descriptors. StartHelper uses a
 * SpawnSetup that resets signals, gives the child its own process group and places the child's
 * socket end at kHelperSocketFd. EndHelper later kills and reaps the child. The last three
 * functions are called inside the child to cap its memory, discard its standard output and set a
 * deadline.
 */
#include "platform/HelperProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace vorlix {

namespace {

// Owns the spawn attributes for one start.
class SpawnSetup {
public:
    SpawnSetup()
    {
        ::posix_spawnattr_init(&attributes_);
        ::posix_spawn_file_actions_init(&actions_);
    }
    ~SpawnSetup()
    {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // The child starts with no signal blocked (the parent's threads block the
    // ones a watcher thread reads) and the default action for those that end it.
    void Signals()
    {
        sigset_t none, defaults;
        ::sigemptyset(&none);
        ::sigemptyset(&defaults);
        for (int signal : {SIGPIPE, SIGALRM, SIGINT, SIGTERM, SIGXFSZ, SIGXCPU, SIGCHLD})
            ::sigaddset(&defaults, signal);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
        ::posix_spawnattr_setpgroup(&attributes_, 0);
        ::posix_spawnattr_setflags(&attributes_,
                                   POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    }
    // The socket as kHelperSocketFd (dup2 clears its close-on-exec); every other
    // descriptor of the parent is close-on-exec.
    void Descriptors(int socket) { ::posix_spawn_file_actions_adddup2(&actions_, socket, kHelperSocketFd); }
    int Spawn(const std::string& program, const char* argument, pid_t& pid)
    {
        // argv holds the program path and then the one argument. environ passes on the parent's
        // environment.
        char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument), nullptr};
        // posix_spawn returns the error number instead of setting errno.
        return ::posix_spawn(&pid, program.c_str(), &actions_, &attributes_, argv, environ);
    }

private:
    posix_spawnattr_t attributes_;
    posix_spawn_file_actions_t actions_;
};

} // namespace

int StartHelper(const std::string& program, const char* argument, HelperChild& child)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return errno;
    SpawnSetup setup;
    setup.Signals();
    setup.Descriptors(ends[1]);
    pid_t pid = -1;
    // The parent closes its copy of the child's end right after, on success or failure, so that
    // ends[0] reads as ended once the child is gone.
    const int error = setup.Spawn(program, argument, pid);
    ::close(ends[1]);
    if (error != 0) {
        ::close(ends[0]);
        return error;
    }
    child.pid = pid;
    child.socket = ends[0];
    return 0;
}

HelperEnd EndHelper(HelperChild& child)
{
    HelperEnd end;
    if (child.socket >= 0)
        ::close(child.socket);
    child.socket = -1;
    if (child.pid <= 0)
        return end;
    ::kill(child.pid, SIGKILL);
    // SIGKILL was sent just before, so waitpid blocks only until the child dies. EINTR retries the
    // wait.
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    child.pid = -1;
    end.exited = WIFEXITED(status);
    // code is the exit status when exited is true, else the signal number, which is SIGKILL for a
    // child ended here.
    end.code = end.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return end;
}

int WaitReadable(int socket, int timeoutMs)
{
    pollfd entry{socket, POLLIN, 0};
    const int n = ::poll(&entry, 1, timeoutMs);
    // An interrupted poll is reported as a timeout (0), so a caller loops as it would on any
    // timeout.
    if (n < 0)
        return errno == EINTR ? 0 : -1;
    return n > 0 ? 1 : 0;
}

bool SendRecord(int socket, const void* data, size_t length, const int* fds, int fdCount)
{
    iovec part{const_cast<void*>(data), length};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // Space for four descriptors. msg_controllen then covers only the fdCount in use.
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))] = {};
    if (fdCount > 0) {
        message.msg_control = control;
        message.msg_controllen = CMSG_SPACE(size_t(fdCount) * sizeof(int));
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(size_t(fdCount) * sizeof(int));
        std::memcpy(CMSG_DATA(header), fds, size_t(fdCount) * sizeof(int));
    }
    ssize_t sent;
    do {
        sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    // On a record socket a send moves the whole record or fails, so any count other than length is
    // a failure.
    return sent == ssize_t(length);
}

ssize_t ReceiveRecord(int socket, void* buffer, size_t capacity, int* fds, int maxFds, int* fdCount)
{
    iovec part{buffer, capacity};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got;
    do {
        // MSG_CMSG_CLOEXEC marks each received descriptor close-on-exec as it arrives.
        got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    if (fdCount)
        *fdCount = 0;
    if (got < 0)
        return -1;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
            continue;
        // The header length less its empty length gives the descriptor bytes. With two 4-byte
        // descriptors, CMSG_LEN(8) - CMSG_LEN(0) is 8, and 8 / 4 gives 2.
        const int count = int((header->cmsg_len - CMSG_LEN(0)) / sizeof(int));
        for (int i = 0; i < count; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(header) + size_t(i) * sizeof(int), sizeof fd);
            if (fdCount && *fdCount < maxFds)
                fds[(*fdCount)++] = fd;
            else
                ::close(fd);
        }
    }
    // A cut record or cut control data fails as a whole. Every descriptor already kept is closed,
    // so none reaches the caller.
    if (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) {
        for (int i = 0; fdCount && i < *fdCount; ++i)
            ::close(fds[i]);
        if (fdCount)
            *fdCount = 0;
        errno = EMSGSIZE;
        return -1;
    }
    return got;
}

void LimitHelperResources(int64_t addressSpaceBytes)
{
    // Soft and hard core limits are both 0, so no core file is written.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    rlimit space{};
    if (::getrlimit(RLIMIT_AS, &space) != 0)
        return;
    const rlim_t wanted = rlim_t(addressSpaceBytes);
    // The limit is only ever lowered. An unlimited soft limit becomes 4 GiB when 4 GiB is asked,
    // while a 2 GiB limit stays. The hard limit is left alone.
    if (space.rlim_cur != RLIM_INFINITY && space.rlim_cur <= wanted)
        return; // a tighter limit of the user's stays
    space.rlim_cur = wanted;
    ::setrlimit(RLIMIT_AS, &space);
}

void SilenceStandardOutput()
{
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // dup2 gives descriptor 1 without close-on-exec, so the redirection survives a later exec. The
    // extra descriptor is then closed.
    if (null < 0)
        return;
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
}

// alarm replaces any alarm already set, and 0 cancels it.
void EndAfterSeconds(unsigned seconds)
{
    ::alarm(seconds);
}

} // namespace vorlix
