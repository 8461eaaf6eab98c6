/*
 * Builds a throwaway desktop environment for tests: temporary system config and data folders, the
 * user's folders given by the caller, XDG variables pointing at them, and a shell script that
 * records each start. Every run of the script writes its arguments NUL-separated to a file in the
 * records folder. NextStart waits for these files and reads them in name order, counting how many
 * it has taken, and PendingStarts reports the rest. The constructor sets the environment
 * variables, and the object holds them.
 */
#include "DesktopHome.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace vorlix::test {

namespace {

// Only finished .args files count, sorted by name. The names start with a seconds-and-nanoseconds
// stamp, so with stamps of equal length, name order follows start order. A folder that cannot be
// read gives an empty list.
std::vector<std::string> RecordFiles(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".args")
            files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The real MIME database in one folder for the whole run: the MIME database of Qt
// keeps the folders it found for a while, so they must outlive a single test.
std::string MimeDataFolder()
{
    static const TempDir folder;
    // The lambda runs once per process, so the link is made once, inside a folder that lives as
    // long as the process.
    static const bool linked = [] {
        fs::create_directory_symlink("/usr/share/mime", folder / "mime");
        return true;
    }();
    (void)linked;
    return folder.path();
}

} // namespace

DesktopHome::DesktopHome(std::string configHome, std::string dataHome)
    : configHome_(std::move(configHome))
    , dataHome_(std::move(dataHome))
{
    dir_.mkdir("etc-xdg");
    dir_.mkdir("share/applications");
    dir_.mkdir("records");
    fs::create_directories(dataHome_ + "/applications");
    fs::create_directories(configHome_);
    records_ = dir_ / "records";
    // Records are numbered by the nanosecond, written aside and renamed when complete.
    recorder_ = dir_.write("bin/recorder",
                           "#!/bin/sh\n"
                           "out=\"" + records_ + "/$(date +%s%N).$$\"\n"
                           ": > \"$out.part\"\n"
                           "for a in \"$@\"; do printf '%s\\000' \"$a\" >> \"$out.part\"; done\n"
                           "mv \"$out.part\" \"$out.args\"\n");
    ::chmod(recorder_.c_str(), 0755);
    configDirs_.emplace("XDG_CONFIG_DIRS", SystemConfig().c_str());
    // The real MIME database, without the system's applications.
    dataDirs_.emplace("XDG_DATA_DIRS", (SystemData() + ":" + MimeDataFolder()).c_str());
    desktop_.emplace("XDG_CURRENT_DESKTOP", "Probe:Other");
}

std::string DesktopHome::WriteEntry(const std::string& dataFolder, const std::string& id, const std::string& exec,
                                    const std::string& mimeTypes, const std::string& extra) const
{
    const std::string file = dataFolder + "/applications/" + id;
    WriteText(file, "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" + exec + "\nMimeType=" + mimeTypes
                        + "\n" + extra);
    return file;
}

void DesktopHome::WriteText(const std::string& file, const std::string& text)
{
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

std::optional<std::vector<std::string>> DesktopHome::NextStart(int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::string> files;
    // Polls every 10 ms until there are more records than taken_. taken_ indexes the sorted list,
    // so each record is taken by its place in name order.
    while ((files = RecordFiles(records_)).size() <= taken_) {
        if (std::chrono::steady_clock::now() > until)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string record = ReadWholeFile(files[taken_++]);
    std::vector<std::string> args;
    size_t start = 0;
    // The recorder ends every argument with a NUL, so each NUL closes one argument, an empty one
    // included: "a\0\0" gives "a" and "".
    for (size_t nul; (nul = record.find('\0', start)) != std::string::npos; start = nul + 1)
        args.push_back(record.substr(start, nul - start));
    return args;
}

size_t DesktopHome::PendingStarts() const
{
    return RecordFiles(records_).size() - taken_;
}

} // namespace vorlix::test
