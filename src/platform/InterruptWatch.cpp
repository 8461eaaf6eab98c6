#include "platform/InterruptWatch.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <system_error>
#include <unistd.h>

namespace vorlix {

namespace {

void CloseIfOpen(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace

InterruptWatch::InterruptWatch(std::function<void()> onInterrupt)
    : onInterrupt_(std::move(onInterrupt))
{
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    // Held back before the watcher starts, which inherits that, as will the walk's threads.
    pthread_sigmask(SIG_BLOCK, &signals_, &before_);
    signalFd_ = ::signalfd(-1, &signals_, SFD_CLOEXEC);
    stopFd_ = ::eventfd(0, EFD_CLOEXEC);
    try {
        if (signalFd_ >= 0 && stopFd_ >= 0)
            watcher_ = std::thread([this] { watch(); });
    } catch (const std::system_error&) {
    }
    // Without a watcher the signals act as they always did.
    if (!watcher_.joinable())
        release();
}

InterruptWatch::~InterruptWatch()
{
    if (watcher_.joinable()) {
        const uint64_t one = 1;
        while (::write(stopFd_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        watcher_.join();
    }
    release();
}

void InterruptWatch::release()
{
    CloseIfOpen(signalFd_);
    CloseIfOpen(stopFd_);
    signalFd_ = stopFd_ = -1;
    // A signal still pending now takes its usual course.
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

void InterruptWatch::watch()
{
    pollfd fds[2] = {{stopFd_, POLLIN, 0}, {signalFd_, POLLIN, 0}};
    nfds_t watched = 2;
    for (;;) {
        if (::poll(fds, watched, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents & POLLIN)
            return;
        if (watched < 2 || !(fds[1].revents & POLLIN))
            continue;
        signalfd_siginfo info {};
        if (::read(signalFd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info))
            continue;
        signal_.store(static_cast<int>(info.ssi_signo));
        if (onInterrupt_)
            onInterrupt_();
        // Only this thread lets the signals through now: a second one ends the process.
        pthread_sigmask(SIG_UNBLOCK, &signals_, nullptr);
        watched = 1;
    }
}

void InterruptWatch::EndBySignal(int signal)
{
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(signal, &dfl, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

} // namespace vorlix
