#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileWriting.h"

namespace vorlix {

// An INI file held in memory: read whole when opened, written whole by UpdateFile.
// Sections, keys, comments and their order survive as they were; new keys go to
// the end of their section, new sections to the end of the file.
class SettingsFile {
public:
    // A missing or unreadable file gives an empty one.
    explicit SettingsFile(std::string fileName);

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // Decimal text; a missing key or a text that is no whole number gives the default.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;
    // True for every integer but 0.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // Writes the whole content through a temporary file in the same folder that is
    // renamed over the old one, creating missing folders. False when that failed;
    // the old file then stays as it was.
    bool UpdateFile() const;
    // The text UpdateFile writes.
    std::string Text() const;

private:
    struct Line {
        std::string key;  // empty for lines that are not Key=Value
        std::string text; // the value, or the whole line
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
    };

    const Line* find(std::string_view section, std::string_view key) const;

    std::string fileName_;
    std::vector<Line> preamble_; // lines before the first section
    std::vector<Section> sections_;
};

// Base name of a program file: the name without its extension, or the whole name
// when it has none.
std::string ProgramBaseName(std::string_view programPath);
// Where the program keeps its settings: $XDG_CONFIG_HOME (else ~/.config), then
// <name>/<name>.ini with <name> the program file's base name.
std::string SettingsFilePath(std::string_view programPath);

} // namespace vorlix
