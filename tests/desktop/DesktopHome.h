#pragma once
// A desktop of its own in temporary folders: the system's configuration and data
// folders (with the real MIME database), a current desktop name, and a real
// program that records the arguments it is started with.
#include <optional>
#include <string>
#include <vector>

#include "EnvVar.h"
#include "TempDir.h"

namespace vorlix::test {

class DesktopHome {
public:
    // configHome and dataHome: the user's folders, set by the caller's XDG guard.
    DesktopHome(std::string configHome, std::string dataHome);
    DesktopHome(const DesktopHome&) = delete;
    DesktopHome& operator=(const DesktopHome&) = delete;

    std::string ConfigHome() const { return configHome_; }
    std::string DataHome() const { return dataHome_; }
    std::string SystemConfig() const { return dir_ / "etc-xdg"; }
    std::string SystemData() const { return dir_ / "share"; }

    // The recording program: every start leaves one record of its arguments.
    const std::string& Recorder() const { return recorder_; }
    // A desktop entry in dataFolder/applications; extra lines go into its group.
    std::string WriteEntry(const std::string& dataFolder, const std::string& id, const std::string& exec,
                           const std::string& mimeTypes, const std::string& extra = {}) const;
    // A file of any name with this text (mimeapps.list and the like).
    static void WriteText(const std::string& file, const std::string& text);

    // The arguments of the next start not yet taken, waiting up to five seconds;
    // nullopt when none came.
    std::optional<std::vector<std::string>> NextStart(int timeoutMs = 5000);
    // Starts recorded so far and not taken.
    size_t PendingStarts() const;

private:
    std::string configHome_;
    std::string dataHome_;
    TempDir dir_;
    std::string recorder_;
    std::string records_;
    size_t taken_ = 0;
    std::optional<EnvVar> configDirs_, dataDirs_, desktop_;
};

} // namespace vorlix::test
