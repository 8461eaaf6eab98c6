/*
 * Runs a program with posix_spawnp. Its stdin comes from /dev/null, and its stdout and stderr each
 * go to their own pipe. The child's environment is the test's own environ with the caller's
 * changes applied by childEnvironment. pointers turns the owning string vectors into the
 * null-terminated char* arrays that spawning needs, so those vectors stay alive until posix_spawnp
 * returns. drain reads both pipes to end of file before waitpid reaps the child and its status is
 * recorded.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

extern char** environ;

namespace vorlix::test {

namespace {

// Keyed by variable name in a std::map, so a change replaces an inherited entry of the same name
// and the list comes out sorted by name; e.g. environ {PATH=/bin, HOME=/h} with changes
// {"HOME=/t", "PATH"} gives just {HOME=/t}.
std::vector<std::string> childEnvironment(const std::vector<std::string>& changes)
{
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        vars[entry.substr(0, entry.find('='))] = entry;
    }
    for (const std::string& change : changes) {
        const size_t eq = change.find('=');
        if (eq == std::string::npos)
            vars.erase(change);
        else
            vars[change.substr(0, eq)] = change;
    }
    std::vector<std::string> list;
    for (auto& [name, entry] : vars)
        list.push_back(entry);
    return list;
}

// The pointers alias the strings' own buffers, so the vector passed in must not grow, shrink or be
// destroyed while they are used.
std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> p;
    for (std::string& s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Both pipes at once: a child that fills one while we wait on the other would stall.
void drain(int outFd, int errFd, ChildResult& r)
{
    // A timeout of -1 blocks until a pipe has data or is hung up; a read of 0 (end of file) or an
    // error closes that side, and its fd of -1 makes poll ignore it from then on.
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buf[8192];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

} // namespace

ChildResult RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     const std::string& cwd)
{
    ChildResult r;
    int out[2], err[2];
    // O_CLOEXEC keeps all four pipe ends out of the child, except the copies that dup2 places on
    // descriptors 1 and 2, because those copies do not inherit the flag.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return r;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

    std::vector<std::string> args = argv;
    std::vector<std::string> vars = childEnvironment(env);
    std::vector<char*> argp = pointers(args);
    std::vector<char*> envp = pointers(vars);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    // Right after spawning, the parent closes its write ends; if it kept them open the pipes would
    // never reach end of file and drain would wait forever.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(out[0]);
        ::close(err[0]);
        // A failed start leaves status at -1 and puts the reason in err, with out empty.
        r.err = "cannot start " + argv[0];
        return r;
    }
    drain(out[0], err[0], r);
    int st = 0;
    ::waitpid(pid, &st, 0);
    // A child killed by a signal is reported the way shells report it, e.g. signal 9 gives 128 + 9
    // = 137.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return r;
}

} // namespace vorlix::test
