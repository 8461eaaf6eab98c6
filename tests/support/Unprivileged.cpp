/*
 * Runs test code as an ordinary user in a forked child, so the test process keeps its own rights.
 * When running as root, the child drops to kUnprivilegedId, makes sure root cannot be regained and
 * checks that the test folder is reachable. It then runs the body and sends its string back
 * through a pipe; a setup failure instead writes a text starting with '!', which the parent turns
 * into reason. OpenToOthers widens a path's mode so that such a user can read and enter it.
 */
#include "Unprivileged.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorlix::test {

void OpenToOthers(const std::string& path)
{
    struct stat st;
    // Only a path the caller owns is changed; its other mode bits stay and the 0755 bits are
    // added.
    if (::stat(path.c_str(), &st) == 0 && st.st_uid == ::getuid())
        ::chmod(path.c_str(), (st.st_mode & 07777) | 0755);
}

std::optional<std::string> RunUnprivileged(const std::string& folder, const std::function<std::string()>& body,
                                           std::string& reason)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        reason = "no pipe";
        return std::nullopt;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        reason = "no fork";
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(pipeFds[0]);
        auto fail = [&](const char* why) {
            const std::string text = std::string("!") + why;
            // The result is ignored because the child exits either way.
            [[maybe_unused]] ssize_t n = ::write(pipeFds[1], text.data(), text.size());
            ::_exit(1);
        };
        // Without root nothing is dropped and the body runs as the current user.
        if (::geteuid() == 0) {
            // Groups and gid go first, because after setuid the process can no longer change them.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 || ::setuid(kUnprivilegedId) != 0)
                fail("could not drop to an unprivileged user");
            // Getting back to uid 0 means the drop did not hold.
            if (::setuid(0) == 0)
                fail("still root after dropping privileges");
        }
        // Checked as the dropped user, so an unreachable folder is reported before the body runs.
        if (::access(folder.c_str(), R_OK | X_OK) != 0)
            fail("the test folder is not reachable for an unprivileged user (TMPDIR below a private folder?)");
        const std::string out = body();
        size_t done = 0;
        // A loop, because one write to a pipe may take fewer bytes than asked.
        while (done < out.size()) {
            const ssize_t n = ::write(pipeFds[1], out.data() + done, out.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    // Reads until end of file, which comes when the child exits; the parent closed its own write
    // end above, or this read would never end.
    while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // Text starting with '!' came from fail; any other failure gets a generic reason.
        reason = out.rfind('!', 0) == 0 ? out.substr(1) : "the unprivileged child failed";
        return std::nullopt;
    }
    return out;
}

} // namespace vorlix::test
