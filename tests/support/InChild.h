#pragma once
#include <sys/wait.h>
#include <unistd.h>

namespace vorlix::test {

// Runs fn in a child process (for limits and signal settings that must not touch
// the test process) and returns its exit code; -1 when it did not exit.
template <typename Fn>
int InChild(Fn fn)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(fn());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace vorlix::test
