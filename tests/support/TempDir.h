#pragma once
#include <cstdint>
#include <set>
#include <string>

namespace vorlix::test {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Full path of a relative name inside the folder.
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }
    // Creates the file (and its parent folders) with the given content.
    std::string write(const std::string& rel, const std::string& content = {}) const;
    std::string mkdir(const std::string& rel) const;

private:
    std::string path_;
};

// The whole content of a file (empty when it cannot be read).
std::string ReadWholeFile(const std::string& path);

// A sparse file of size bytes that costs no disk, with text at offset at; gives
// back its path.
std::string WriteSparseFile(const std::string& path, int64_t size, int64_t at = 0, const std::string& text = {});

// The names of the entries of a folder.
std::set<std::string> NamesIn(const std::string& folder);

} // namespace vorlix::test
