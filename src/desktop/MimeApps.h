#pragma once
#include <string>
#include <vector>

namespace vorlix {

// The XDG folders and desktop names that decide which application opens a type.
struct XdgFolders {
    std::string configHome;
    std::vector<std::string> configDirs;
    std::string dataHome;
    std::vector<std::string> dataDirs;
    std::vector<std::string> desktops; // from XDG_CURRENT_DESKTOP, lower case
};

// As the environment names them now, with the freedesktop defaults.
XdgFolders CurrentXdgFolders();

// The default application of a MIME type from the mimeapps.list chain: the user's
// and the system's configuration (desktop-specific files first), then the data
// folders with their mimeapps.list, defaults.list and mimeinfo.cache. Added and
// removed associations apply to desktop files in their own folder and later ones.
// Files are read at every question, so a change shows at once; Stamp tells a
// keeper of answers when one may have changed.
class MimeApps {
public:
    explicit MimeApps(XdgFolders folders = CurrentXdgFolders());

    // The desktop file of the default application for a type, given as its names
    // (the type and its aliases): the first default set that can be started and is
    // not removed, also where its desktop file does not name the type; else the
    // most preferred associated application; empty when there is none.
    std::string DefaultApplication(const std::vector<std::string>& typeNames) const;
    // The applications associated with the type, most preferred first.
    std::vector<std::string> Associated(const std::vector<std::string>& typeNames) const;
    // The desktop file of a desktop-file id, as the first data folder has it; empty when none.
    std::string FindDesktopFile(const std::string& id) const;
    // Where the files and folders that decide the answers are and how they look
    // (identity, size, time of change): the same while no answer can differ. A few
    // hundred stat calls, no file read.
    std::string Stamp() const;

private:
    struct ListFile {
        std::string path;
        bool plain; // named mimeapps.list: may add and remove associations
    };
    struct Level {
        std::vector<ListFile> lists;
        std::string appsDir; // empty for configuration folders
    };
    struct Located {
        std::string file;
        size_t level = 0;
    };

    bool locate(const std::string& id, Located& where) const;
    std::vector<Located> associated(const std::vector<std::string>& typeNames) const;
    // Whether a mimeapps.list up to that level removes the id's association with the type.
    bool removed(const std::string& id, size_t upToLevel, const std::vector<std::string>& typeNames) const;

    std::vector<Level> levels_;
};

} // namespace vorlix
