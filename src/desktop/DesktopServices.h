#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Trash.h"

class QWidget;

namespace vorlix {

class FileManagerBus;

// What the desktop does with a file for us: open it with its default application,
// show it in the file manager, show its properties, move it to the trash. Paths are
// byte strings and reach every program as they are.
class DesktopServices {
public:
    // With the file manager on the session bus.
    DesktopServices();
    explicit DesktopServices(std::unique_ptr<FileManagerBus> fileManager);
    ~DesktopServices();
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;

    void SetFileManager(std::unique_ptr<FileManagerBus> fileManager);

    // The MIME type from the name and the first bytes (inode/directory for a folder).
    std::string MimeTypeOf(const std::string& path) const;
    // The desktop file of the application that opens path by default; empty when none.
    // Kept per type until one of the files and folders that decide it changes.
    std::string DefaultApplication(const std::string& path) const;
    // How often the default of a type was looked up in the XDG files.
    size_t DefaultLookups() const { return lookups_; }
    // The program of that application's Exec line (full path); empty when none.
    std::string DefaultProgram(const std::string& path) const;
    // Starts the default application with path; false when none is registered or
    // it does not start. refusal, when given, receives the German reason when the
    // application's command line was refused for putting the name before a shell.
    bool OpenWithDefault(const std::string& path, std::string* refusal = nullptr) const;
    // Starts program with args, each its own argument; false when it does not start.
    bool StartProgram(const std::string& program, const std::vector<std::string>& args) const;
    // Told, once the request is done, whether something showed.
    using Shown = std::function<void(bool shown)>;
    // The file selected in the file manager; where none takes the request (also
    // where none answers in time), its folder opened with the default application
    // for folders: one of the two, never both. Returns at once; shown may come later.
    void ShowInFileManager(const std::string& path, Shown shown = {}) const;
    // The file manager's properties of path; where none takes the request, our own
    // properties window (modeless, owned by owner). Returns at once, like
    // ShowInFileManager.
    void ShowProperties(const std::string& path, QWidget* owner, Shown shown = {}) const;
    // Moves the file to the trash of its file system; never deletes it. A file
    // gone already counts as taken.
    TrashResult MoveToTrash(const std::string& path) const;
    // Deletes the file for good: only after the user has said so for this file.
    // 0 when it is gone (also when it was gone already), else the errno.
    int DeleteForGood(const std::string& path) const;

private:
    bool openWith(const std::string& desktopFile, const std::string& path, std::string* refusal = nullptr) const;
    std::string defaultOfType(const std::string& typeName) const;

    std::unique_ptr<FileManagerBus> fileManager_;
    // Defaults by type, valid while the XDG files read for them look the same.
    mutable std::map<std::string, std::string> defaults_;
    mutable std::string defaultsStamp_;
    mutable size_t lookups_ = 0;
};

} // namespace vorlix
