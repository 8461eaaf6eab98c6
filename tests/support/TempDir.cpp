/*
 * Creates a fresh temporary folder per object and removes it with everything in it, plus file
 * helpers for use inside it. The constructor gets a unique name from mkdtemp; write and mkdir
 * create any missing parents below the folder and return the full path. The destructor first gives
 * the owner full rights on every folder so that removal can go down into them, and every
 * filesystem call there takes an error_code, so it never throws.
 */
#include "TempDir.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace vorlix::test {

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; mkdtemp replaces the six X in place, hence the
    // writable buffer.
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vorlix-test-XXXXXX";
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir()
{
    // Each call below reports through ec, so a failure ends the walk or the removal quietly
    // instead of throwing.
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable so removal works.
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Symlinks are skipped so that no rights change outside the tree; the rights are added, so
        // other mode bits stay.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& rel, const std::string& content) const
{
    const fs::path p = fs::path(path_) / rel;
    // This throws on failure, unlike the destructor's calls.
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Checked after the write, so a failed open is caught here too.
    if (!out)
        throw std::runtime_error("cannot write " + p.string());
    return p.string();
}

std::string TempDir::mkdir(const std::string& rel) const
{
    const fs::path p = fs::path(path_) / rel;
    fs::create_directories(p);
    return p.string();
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty stream and so an empty string, not an error.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string WriteSparseFile(const std::string& path, int64_t size, int64_t at, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
    // ftruncate extends the file with a hole, so the size costs no disk; pwrite puts text at
    // offset at; with empty text only the size is set.
    const bool made = ::ftruncate(fd, size) == 0
                      && (text.empty() || ::pwrite(fd, text.data(), text.size(), at) == ssize_t(text.size()));
    ::close(fd);
    if (!made)
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::set<std::string> NamesIn(const std::string& folder)
{
    std::set<std::string> names;
    // This throws for a missing folder and never lists "." or "..".
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

} // namespace vorlix::test
