#include "XdgHome.h"

#include <cstdlib>
#include <sys/stat.h>

namespace vorlix::test {

namespace {
const char* const kNames[4] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "HOME"};
}

XdgHome::XdgHome()
{
    for (int i = 0; i < 4; ++i) {
        const char* v = std::getenv(kNames[i]);
        had_[i] = v != nullptr;
        saved_[i] = v ? v : "";
    }
    dir_.mkdir("config");
    dir_.mkdir("data");
    dir_.mkdir("run");
    dir_.mkdir("home");
    ::chmod(runtime().c_str(), 0700);
    ::setenv("XDG_CONFIG_HOME", config().c_str(), 1);
    ::setenv("XDG_DATA_HOME", data().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime().c_str(), 1);
    ::setenv("HOME", (dir_ / "home").c_str(), 1);
}

XdgHome::~XdgHome()
{
    for (int i = 0; i < 4; ++i) {
        if (had_[i])
            ::setenv(kNames[i], saved_[i].c_str(), 1);
        else
            ::unsetenv(kNames[i]);
    }
}

} // namespace vorlix::test
