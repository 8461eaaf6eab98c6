#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace vorlix {

// A helper program of this installation running as a child, joined to its
// parent by a socket of records (SOCK_SEQPACKET), which the child finds as
// descriptor kHelperSocketFd. It runs in a
// process group of its own: the terminal's interrupt reaches the parent only,
// which ends the child itself.
struct HelperChild {
    pid_t pid = -1;
    int socket = -1;
};

inline constexpr int kHelperSocketFd = 3;

// Starts program with the single argument argument; 0 or the errno of the
// failure (EMFILE where the parent has no descriptors left for the socket).
int StartHelper(const std::string& program, const char* argument, HelperChild& child);

// How a child ended.
struct HelperEnd {
    bool exited = false; // by exit(): code holds its status
    int code = 0;        // the exit status, else the signal that ended it
};

// Kills the child (SIGKILL), closes the socket and reaps it: no zombie is left.
HelperEnd EndHelper(HelperChild& child);

// Waits up to timeoutMs for a record or the end of the peer on socket: 1 readable
// (or ended), 0 timed out, -1 failed.
int WaitReadable(int socket, int timeoutMs);

// Sends one record with up to 4 descriptors attached (SCM_RIGHTS); never raises
// SIGPIPE. False where the peer is gone or the record could not be sent.
bool SendRecord(int socket, const void* data, size_t length, const int* fds = nullptr, int fdCount = 0);

// Receives one record of up to capacity bytes and the descriptors attached (up to
// maxFds; any beyond are closed). The record's length, 0 where the peer is gone,
// -1 on a failure (errno set; EMSGSIZE where the record or its descriptors were cut).
ssize_t ReceiveRecord(int socket, void* buffer, size_t capacity, int* fds = nullptr, int maxFds = 0,
                      int* fdCount = nullptr);

// In the child: limits its address space (RLIMIT_AS) to bytes, so a runaway
// allocation fails there instead of taking the machine's memory; no core files.
void LimitHelperResources(int64_t addressSpaceBytes);
// In the child: standard output to /dev/null, so that nothing a library prints
// there mixes with the parent's output. Done by the child, where the parent's
// descriptors are closed: the parent may have none left.
void SilenceStandardOutput();
// In the child: it ends by SIGALRM seconds from now (0: never), should its
// parent be gone while its work hangs.
void EndAfterSeconds(unsigned seconds);

} // namespace vorlix
