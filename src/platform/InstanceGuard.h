#pragma once
#include <string>
#include <string_view>

namespace vorlix {

// One running instance per user, the system's side. The first instance holds an
// flock on a lock file in a folder of the user's own for its whole run and listens
// on a local socket beside it; a later start finds the lock taken, asks the first
// over the socket to come to the front or to open a saved search, and ends. The
// kernel drops the lock of a crashed instance, and its socket file is replaced by
// the next first instance.
// The folder is never one that another user could make first: no other user can
// block the guard, take the socket or talk to it.
class InstanceGuard {
public:
    explicit InstanceGuard(std::string name);
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // Takes the lock for this instance for as long as the guard lives: Taken, or
    // HeldByAnother when another instance runs, or Unavailable when the guard cannot
    // be set up at all (the program then runs unguarded).
    enum class Lock { Taken, HeldByAnother, Unavailable };
    Lock TakeLock();
    // Asks the instance that holds the lock to come to the front, knocking for a
    // while on a first instance that is still starting. False when nobody answered.
    bool RaiseRunningInstance() const;
    // Asks the instance that holds the lock to open the saved search at path (an
    // absolute path: the two may not share their working folder); as above.
    bool OpenInRunningInstance(const std::string& path) const;
    // The first instance's listening socket (non-blocking); -1 when it cannot listen.
    int Listen();
    // A connection waiting on the listening socket (non-blocking); -1 when none.
    int Accept();
    // What a connection asked for: "raise", or "open" with a file; anything else
    // is Other. NotYet until it has said all: what came so far waits in received.
    struct Request {
        enum class Kind { Raise, Open, Other, NotYet } kind = Kind::NotYet;
        std::string path; // for Open
    };
    static Request ReadRequest(int connection, std::string& received);
    static void Hangup(int connection);

    // The per-user folder of lock and socket: $XDG_RUNTIME_DIR when it is a private
    // folder of this user, else <name> in the user's cache folder ($XDG_CACHE_HOME,
    // else ~/.cache; made private, created when missing). Empty when neither can
    // be had: the program then runs unguarded, for reasons of the user's own only.
    std::string RuntimeFolder() const;
    std::string LockPath() const;
    std::string SocketPath() const;

private:
    int bindSocket() const;
    bool sendRequest(std::string_view request) const;

    std::string name_;
    std::string folder_;
    std::string fileStem_; // name of lock and socket without the ending
    int lockFd_ = -1;
    int listenFd_ = -1;
};

} // namespace vorlix
