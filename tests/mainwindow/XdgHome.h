#pragma once
#include <optional>
#include <string>

#include "EnvVar.h"
#include "TempDir.h"

namespace vorlix::test {

// Points XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR (and HOME) at fresh
// folders for as long as it lives, so that nothing touches the real home.
class XdgHome {
public:
    XdgHome();
    XdgHome(const XdgHome&) = delete;
    XdgHome& operator=(const XdgHome&) = delete;

    const TempDir& dir() const { return dir_; }
    std::string config() const { return dir_ / "config"; }
    std::string data() const { return dir_ / "data"; }
    std::string runtime() const { return dir_ / "run"; }

private:
    TempDir dir_;
    std::optional<EnvVar> config_, data_, runtime_, home_;
};

} // namespace vorlix::test
