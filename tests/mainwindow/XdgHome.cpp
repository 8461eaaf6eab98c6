/*
 * Creates config, data, run and home folders in a temporary folder and points the XDG variables
 * and HOME at them while the object lives.
 */
#include "XdgHome.h"

#include <sys/stat.h>

namespace vorlix::test {

XdgHome::XdgHome()
{
    dir_.mkdir("config");
    dir_.mkdir("data");
    dir_.mkdir("run");
    dir_.mkdir("home");
    ::chmod(runtime().c_str(), 0700);
    config_.emplace("XDG_CONFIG_HOME", config().c_str());
    data_.emplace("XDG_DATA_HOME", data().c_str());
    runtime_.emplace("XDG_RUNTIME_DIR", runtime().c_str());
    home_.emplace("HOME", (dir_ / "home").c_str());
}

} // namespace vorlix::test
