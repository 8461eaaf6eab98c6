#pragma once
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorlix {

// A desktop file or a list of associations larger than this is no configuration
// file and is not read.
constexpr size_t kDesktopFileLimit = 1024 * 1024;

// The [Desktop Entry] group of a desktop file, as the desktop-entry rules read it.
class DesktopEntry {
public:
    // nullopt when the file cannot be read, or is no regular file (a FIFO, a device)
    // or larger than kDesktopFileLimit: reading never blocks or grows without end.
    static std::optional<DesktopEntry> Load(const std::string& file);
    // From text, for entries that were never a file; file is what %k gives.
    static DesktopEntry Parse(const std::string& text, const std::string& file);

    const std::string& File() const { return file_; }
    // The value with the string escapes (\s \n \t \r \\) resolved; empty when missing.
    std::string Value(const std::string& key) const;
    // The Name in the user's language (LC_ALL, LC_MESSAGES, LANG), else Name.
    std::string LocalName() const;

    // An application that can be started here: Type=Application, not Hidden, its
    // TryExec program present, the program of its Exec line found, and for one that
    // runs in a terminal (Terminal=true) the desktop's terminal, x-terminal-emulator.
    bool Launchable() const;
    // The program of the Exec line, found in PATH; empty when none.
    std::string Program() const;
    // The command line for opening these files, one argument per element (behind
    // "x-terminal-emulator -e" for a terminal program), by the rules of ExecLine;
    // nullopt when the Exec line is malformed or would let a shell read a file name
    // as a command, with the German reason in refusal.
    std::optional<std::vector<std::string>> Arguments(const std::vector<std::string>& files,
                                                      std::string* refusal = nullptr) const;

private:
    // The terminal a Terminal=true entry runs in; empty for others or when none is there.
    std::string Terminal() const;

    std::string file_;
    std::map<std::string, std::string> values_;
};

} // namespace vorlix
