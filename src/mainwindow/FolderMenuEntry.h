#pragma once
#include <string>

namespace vorlix {

// The "open with" entry of folders in the desktop's file managers: a desktop entry
// for inode/directory that starts this program with the folder.
class FolderMenuEntry {
public:
    // $XDG_DATA_HOME (else ~/.local/share)/applications/vorlix-folder.desktop
    static std::string FilePath();
    static bool Exists();
    // Writes the entry for the program at programPath (absolute); false when that
    // failed or the path cannot be put into an Exec line (not UTF-8, a line break).
    static bool Install(const std::string& programPath);
    static bool Remove();

    // The Exec value for programPath as it stands in the file, or empty when the
    // path cannot be expressed.
    static std::string ExecLine(const std::string& programPath);
    // The whole file.
    static std::string FileText(const std::string& programPath);
};

} // namespace vorlix
