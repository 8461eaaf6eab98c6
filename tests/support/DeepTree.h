#pragma once
#include <string>

namespace vorlix::test {

// A chain of folders of one name below root, made with mkdirat/openat so that its
// depth is not bounded by the length of a path. Returns the full path of the
// deepest folder; file, when given, is written into it with content.
std::string MakeDeepChain(const std::string& root, const std::string& name, int levels,
                          const std::string& file = {}, const std::string& content = {});

// levels folders "w" one below the other under root, each with two sibling
// folders "v" and "x" holding an empty f.txt, so that a walk comes back to
// folders high up after it went deep. False when a folder could not be made.
bool MakeBranchedChain(const std::string& root, int levels);

// The descriptors this process has open (from /proc/self/fd; 0 without /proc).
int OpenDescriptorCount();

// Removes a tree of any depth, one descriptor at a time (std::filesystem stops at
// paths longer than the system takes).
void RemoveTree(const std::string& path);

// Removes the tree when it goes out of scope.
class TreeRemover {
public:
    explicit TreeRemover(std::string path) : path_(std::move(path)) {}
    ~TreeRemover() { RemoveTree(path_); }
    TreeRemover(const TreeRemover&) = delete;
    TreeRemover& operator=(const TreeRemover&) = delete;

private:
    std::string path_;
};

} // namespace vorlix::test
