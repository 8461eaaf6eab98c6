/*
 * Looks programs up in PATH and starts them detached. StartDetached resolves argv[0] with
 * FindProgram, then forks a child that starts a new session and forks again; the grandchild execs
 * the program. The child exits at once, so the parent's waitpid returns quickly. A close-on-exec
 * pipe tells the parent the outcome: it closes empty on a successful exec and carries the errno on
 * a failure.
 */
#include "platform/ProgramStart.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorlix {

namespace {

bool IsExecutableFile(const std::string& path)
{
    struct stat st {};
    // stat follows links, so a link to an executable regular file counts; access checks execute
    // permission for the real user.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Only async-signal-safe calls between fork and exec: the parent may have threads.
[[noreturn]] void RunGrandchild(const char* program, char* const* argv, int reportFd)
{
    sigset_t all;
    sigemptyset(&all);
    // The signal mask is inherited across fork and exec, so it is cleared for the program. An
    // ignored signal also stays ignored across exec, so SIGPIPE and SIGXFSZ are set back to their
    // default.
    sigprocmask(SIG_SETMASK, &all, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, nullptr);
    sigaction(SIGXFSZ, &dfl, nullptr);
    ::execv(program, argv);
    const int err = errno;
    // The failed exec's errno goes to the parent through the pipe, and the exit status 127 marks
    // the failure as well.
    [[maybe_unused]] const ssize_t n = ::write(reportFd, &err, sizeof err);
    ::_exit(127);
}

} // namespace

std::string FindProgram(const std::string& name)
{
    if (name.empty())
        return {};
    if (name.find('/') != std::string::npos)
        return IsExecutableFile(name) ? name : std::string();
    const char* pathVar = std::getenv("PATH");
    // Without PATH, a fixed list of the usual binary folders is searched.
    const std::string path = pathVar ? pathVar : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // Using <= lets a trailing ":" yield one last empty entry. With "/bin:", the entry "/bin" is
    // tried, then start becomes 5 == size, giving an empty entry that is skipped.
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        // An empty entry is the current folder, which is never searched here.
        if (end > start) {
            std::string candidate = path.substr(start, end - start);
            candidate += '/';
            candidate += name;
            if (IsExecutableFile(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

int StartDetached(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return EINVAL;
    const std::string program = FindProgram(argv[0]);
    if (program.empty())
        return ENOENT;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // execv takes char* const*. The strings are only read, and the forked copies of the processes
    // keep them alive until exec.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int report[2];
    // O_CLOEXEC closes the write end in the grandchild when exec succeeds, so the parent reads
    // end-of-file instead of an errno.
    if (::pipe2(report, O_CLOEXEC) != 0)
        return errno;
    // Two forks: the program is nobody's child here, so no zombie waits for us.
    const pid_t child = ::fork();
    if (child < 0) {
        const int err = errno;
        ::close(report[0]);
        ::close(report[1]);
        return err;
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        // The grandchild inherits the new session; a failed second fork reports its errno through
        // the same pipe.
        const pid_t grandchild = ::fork();
        if (grandchild == 0)
            RunGrandchild(program.c_str(), args.data(), report[1]);
        if (grandchild < 0) {
            const int err = errno;
            [[maybe_unused]] const ssize_t n = ::write(report[1], &err, sizeof err);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    int status = 0;
    // Only the short-lived child is waited for; EINTR restarts the wait.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes on a successful exec; otherwise it carries the errno.
    int err = 0;
    ssize_t n;
    while ((n = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    // A full int read means an errno was sent. A read of 0 means every write end closed without a
    // report, so the program runs.
    return n == static_cast<ssize_t>(sizeof err) ? err : 0;
}

} // namespace vorlix
