/*
 * Builds and removes folder trees deeper than a path may be long, by walking them one descriptor
 * at a time with the *at calls instead of full paths. MakeDeepChain and MakeBranchedChain hold
 * only the current folder's descriptor and close each parent once the child is open. RemoveTree
 * keeps a stack of names for the way down and climbs back through "..", so it never needs the long
 * path either. OpenDescriptorCount lets a test compare counts before and after a walk to see
 * whether any descriptor was left open.
 */
#include "DeepTree.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace vorlix::test {

std::string MakeDeepChain(const std::string& root, const std::string& name, int levels, const std::string& file,
                          const std::string& content)
{
    // The descriptor of the current folder; each step opens the child relative to it, so no call
    // ever sees more than one name.
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open " + root);
    std::string path = root;
    for (int i = 0; i < levels; ++i) {
        // An existing folder is reused, so a second call on the same root goes down the chain
        // already there; a plain file of that name makes openat fail and throw.
        if (::mkdirat(fd, name.c_str(), 0755) != 0 && errno != EEXIST)
            throw std::runtime_error("mkdirat failed at depth " + std::to_string(i));
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        if (next < 0)
            throw std::runtime_error("openat failed at depth " + std::to_string(i));
        fd = next;
        // path only grows for the return value and may be longer than the system accepts as a
        // path.
        path += "/" + name;
    }
    if (!file.empty()) {
        const int f = ::openat(fd, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // A short write counts as a failure just like a failed open.
        if (f < 0 || ::write(f, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
            throw std::runtime_error("cannot write " + file);
        ::close(f);
    }
    ::close(fd);
    return path;
}

namespace {

// The first entry of the open folder other than "." and ".."; empty when none.
std::string firstEntry(int fd, bool& isFolder)
{
    // closedir closes the descriptor fdopendir took over, so it gets a duplicate and the caller's
    // fd stays open; the duplicate shares its read offset with fd, which is why the listing is
    // rewound to start from the top on every call.
    const int copy = ::dup(fd);
    DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!dir)
        return {};
    ::rewinddir(dir);
    std::string name;
    while (const dirent* e = ::readdir(dir)) {
        const std::string n = e->d_name;
        if (n == "." || n == "..")
            continue;
        struct stat st;
        // AT_SYMLINK_NOFOLLOW makes a link to a folder count as a plain entry, so it is unlinked
        // rather than followed; a failed stat also counts as not a folder.
        isFolder = ::fstatat(fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        name = n;
        break;
    }
    ::closedir(dir);
    return name;
}

} // namespace

void RemoveTree(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    std::vector<std::string> names; // the way down from path
    for (;;) {
        ::fchmod(fd, 0700); // a test may have taken the rights away
        bool isFolder = false;
        // Each pass looks at one entry: it descends into a folder, unlinks anything else, and
        // climbs only when the current folder is empty.
        const std::string name = firstEntry(fd, isFolder);
        if (!name.empty() && isFolder) {
            // A folder that cannot be opened falls through to unlinkat, which removes it only if
            // it is empty.
            const int down = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (down >= 0) {
                ::close(fd);
                fd = down;
                names.push_back(name);
                continue;
            }
        }
        // After a removal the next pass asks for the first entry again.
        if (!name.empty() && ::unlinkat(fd, name.c_str(), isFolder ? AT_REMOVEDIR : 0) == 0)
            continue;
        // A name that could neither be entered nor removed ends the walk; with names empty, fd is
        // path itself and rmdir below removes it.
        if (!name.empty() || names.empty())
            break; // stuck, or the top folder is empty
        // For a/b holding one file: enter a and b (names [a, b]), unlink the file, climb and
        // remove b, climb and remove a, then stop at the empty top.
        const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = up;
        if (fd < 0)
            return;
        ::unlinkat(fd, names.back().c_str(), AT_REMOVEDIR);
        names.pop_back();
    }
    ::close(fd);
    ::rmdir(path.c_str());
}

bool MakeBranchedChain(const std::string& root, int levels)
{
    // Level 2, for example, gives root/v, root/x, root/w/v, root/w/x and an empty root/w/w.
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; fd >= 0 && i < levels; ++i) {
        for (const char* leaf : {"v", "x"}) {
            // There is no EEXIST exception here, so a root that already holds v or x returns
            // false.
            if (::mkdirat(fd, leaf, 0755) != 0) {
                ::close(fd);
                return false;
            }
            const int l = ::openat(fd, leaf, O_RDONLY | O_DIRECTORY);
            ::close(::openat(l, "f.txt", O_WRONLY | O_CREAT, 0644));
            ::close(l);
        }
        // A failed mkdirat or openat leaves next at -1, which ends the loop and returns false.
        const int next = ::mkdirat(fd, "w", 0755) == 0 ? ::openat(fd, "w", O_RDONLY | O_DIRECTORY) : -1;
        ::close(fd);
        fd = next;
    }
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

int OpenDescriptorCount()
{
    int n = 0;
    // The count includes ".", ".." and the descriptor opendir itself holds, an offset that is the
    // same on each call, so the difference between two calls is exact.
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++n;
        ::closedir(dir);
    }
    return n;
}

} // namespace vorlix::test
