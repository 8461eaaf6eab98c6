#pragma once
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

} // namespace vorlix::test
