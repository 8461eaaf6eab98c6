#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/FileWriting.h"

namespace vorlix {

// Why a settings file was not read or not written.
enum class SettingsProblem {
    None,
    TooLarge,    // far larger than any the program writes: neither read nor replaced
    NotAFile,    // something else stands in its place (a FIFO, a device): left alone
    ReadOnly,    // the user took the write permission away, or the file is there but
                 // cannot be read: not replaced
    WriteFailed, // the folder or the disk refused; the old file is whole
};
// A German text for messages; empty for None.
std::string_view SettingsProblemText(SettingsProblem problem);

// An INI file held in memory: read whole when opened, written whole by UpdateFile.
// Sections, keys, comments and their order survive as they were; new keys go to
// the end of their section, new sections to the end of the file. The text is kept
// as it was read, so memory and time stay near the size of the file; a file far
// larger than any the program writes is not read at all.
class SettingsFile {
public:
    // Files above this size were not written by the program.
    static constexpr size_t kMaxSize = 1 << 20;

    // A missing or unreadable file gives an empty one; one that is unreadable is
    // then not written either, since what it holds would be lost.
    explicit SettingsFile(std::string fileName);

    const std::string& FileName() const { return fileName_; }
    // What kept the file from being read, or the last UpdateFile from writing it.
    SettingsProblem Problem() const { return problem_; }

    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // Decimal text; a missing key or a text that is no whole number gives the default.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;
    // True for every integer but 0.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    // Removes the key (each line of it in that section); nothing when it is not there.
    void DeleteKey(std::string_view section, std::string_view key);

    // Writes the whole content through a temporary file in the same folder that is
    // renamed over the old one, creating missing folders; temporary files of ours
    // that an earlier save left behind when it was killed are removed. False when
    // the file was refused (Problem says why) or the write failed; the old file then
    // stays as it was. A file without the owner's write permission is not replaced.
    bool UpdateFile();
    // The text UpdateFile writes.
    const std::string& Text() const { return text_; }

private:
    struct Found {
        size_t line = std::string::npos; // start of the key's line
        size_t lineEnd = 0;              // its "\n"
        size_t keyBegin = 0, keyEnd = 0;
        size_t valueBegin = 0;
    };
    Found find(std::string_view section, std::string_view key) const;
    size_t insertionPoint(std::string_view section) const;
    void read();

    std::string fileName_;
    std::string text_; // LF line ends, ending in "\n" unless empty
    bool refused_ = false;
    SettingsProblem problem_ = SettingsProblem::None;
};

// A text of any bytes as one value of the file, and back: a backslash and each
// control character, the line ends among them, become escapes ("\\", "\x0A").
// What is no escape of ours is read as it stands.
std::string EscapeSettingText(std::string_view text);
std::string UnescapeSettingText(std::string_view value);

// Base name of a program file: the name without its extension, or the whole name
// when it has none.
std::string ProgramBaseName(std::string_view programPath);
// Where the program keeps its settings: $XDG_CONFIG_HOME (else ~/.config), then
// <name>/<name>.ini with <name> the program file's base name.
std::string SettingsFilePath(std::string_view programPath);

} // namespace vorlix
