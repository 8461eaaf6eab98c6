#pragma once
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/mount.h>

namespace vorlix::test {

// A mount of its own on a folder of a test, gone with this object. Not every
// machine lets a test mount: Mounted() says whether it happened, Why() why not.
class ScopedMount {
public:
    ScopedMount(const std::string& at, const char* source, const char* type, unsigned long flags, const char* options)
        : at_(at)
    {
        mounted_ = ::mount(source, at.c_str(), type, flags, options) == 0;
        error_ = mounted_ ? 0 : errno;
    }
    ~ScopedMount()
    {
        if (mounted_)
            ::umount2(at_.c_str(), MNT_DETACH);
    }
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

    bool Mounted() const { return mounted_; }
    std::string Why() const { return std::strerror(error_); }

private:
    std::string at_;
    bool mounted_ = false;
    int error_ = 0;
};

} // namespace vorlix::test
