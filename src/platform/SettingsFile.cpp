/*
 * Keeps an INI settings file as one text in memory and edits that text in place, so comments,
 * order and unknown sections survive. The constructor reads the file once into text_, dropping a
 * byte order mark and folding CR LF. find and insertionPoint scan text_ with ForEachIniLine and
 * return offsets into it, which the Read, Write and Delete methods use at once. UpdateFile writes
 * text_ back atomically unless reading refused the file. Free helpers escape control bytes in
 * values and derive the settings path from the program's name.
 */
#include "platform/SettingsFile.h"

#include <charconv>
#include <optional>

#include "platform/AsciiCase.h"
#include "platform/FileKind.h"
#include "platform/IniLines.h"
#include "platform/PathParts.h"
#include "platform/XdgBaseFolder.h"

namespace vorlix {

namespace {

// Keys and section names compare without regard to ASCII case, as INI files do.
bool SameName(std::string_view a, std::string_view b) { return EqualIgnoringAsciiCase(a, b); }

// A value must stay on its line.
std::string OneLine(std::string_view value)
{
    std::string s(value);
    for (char& c : s) {
        // Each CR or LF becomes a blank, so a value cannot start a line of its own that would be
        // read as another key or section.
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return s;
}

std::string WithSlash(std::string path)
{
    // An empty path becomes "/", and a path that already ends in "/" is left as it is.
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    return path;
}

} // namespace

std::string_view SettingsProblemText(SettingsProblem problem)
{
    switch (problem) {
    case SettingsProblem::None: return "";
    case SettingsProblem::TooLarge: return "die Datei ist zu groß für eine Einstellungsdatei und bleibt unverändert";
    case SettingsProblem::NotAFile: return "an ihrer Stelle steht keine gewöhnliche Datei";
    case SettingsProblem::ReadOnly: return "die Datei ist schreibgeschützt und bleibt unverändert";
    case SettingsProblem::WriteFailed: return "die Datei konnte nicht geschrieben werden";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

SettingsFile::SettingsFile(std::string fileName)
    : fileName_(std::move(fileName))
{
    read();
}

void SettingsFile::read()
{
    std::string raw;
    // A missing file leaves text_ empty and the file not refused, so the first UpdateFile creates
    // it. Each failure case sets refused_, so a file that cannot be fully read is never
    // overwritten.
    switch (ReadSmallFile(fileName_, kMaxSize, raw)) {
    case SmallFile::Read: break;
    case SmallFile::Missing: return;
    case SmallFile::Unreadable:
        // Its comments and foreign sections would go: kept as a read-only one is.
        refused_ = true;
        problem_ = SettingsProblem::ReadOnly;
        return;
    case SmallFile::TooLarge:
        refused_ = true;
        problem_ = SettingsProblem::TooLarge;
        return;
    case SmallFile::NotAFile:
        refused_ = true;
        problem_ = SettingsProblem::NotAFile;
        return;
    }
    // A byte order mark that an editor put first must not hide the first section.
    std::string_view in(raw);
    if (in.substr(0, 3) == "\xEF\xBB\xBF")
        in.remove_prefix(3);
    // One pass: CR LF becomes LF, and the text ends with a line end.
    text_.reserve(in.size() + 1);
    for (size_t i = 0; i < in.size(); ++i) {
        // Only a CR directly before an LF is dropped; a lone CR stays in the text.
        if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n')
            continue;
        text_.push_back(in[i]);
    }
    // text_ ending with "\n" lets insertionPoint step past each line's end and lets WriteString
    // append a section on a line of its own; empty text stays empty.
    if (!text_.empty() && text_.back() != '\n')
        text_.push_back('\n');
}

namespace {

constexpr std::string_view kCommentStarts = ";#";

// A "[name]" line of this section.
bool IsSection(const IniLine& l, std::string_view section)
{
    // The group name is trimmed, so "[ Name ]" matches the section "name".
    return SameName(TrimIni(l.name), section);
}

} // namespace

SettingsFile::Found SettingsFile::find(std::string_view section, std::string_view key) const
{
    // The first key of that name in any section of that name: later duplicates
    // lose, as they do for other INI readers.
    Found found;
    bool inSection = false;
    ForEachIniLine(text_, kCommentStarts, [&](const IniLine& l) {
        if (l.kind == IniLine::Kind::Group) {
            inSection = IsSection(l, section);
            return true;
        }
        if (!inSection || l.kind != IniLine::Kind::Entry || !SameName(l.name, key))
            return true;
        // The views in IniLine point into text_, so subtracting its start gives offsets. These
        // hold only until text_ is next changed.
        const size_t begin = static_cast<size_t>(l.text.data() - text_.data());
        found.line = begin;
        found.lineEnd = begin + l.text.size();
        found.keyBegin = static_cast<size_t>(l.name.data() - text_.data());
        found.keyEnd = found.keyBegin + l.name.size();
        found.valueBegin = static_cast<size_t>(l.value.data() - text_.data());
        // Returning false ends the scan at the first match.
        return false;
    });
    return found;
}

size_t SettingsFile::insertionPoint(std::string_view section) const
{
    // After the last line of the first section of that name that is not blank, so
    // that blank lines closing the section stay below the new key.
    size_t point = std::string::npos;
    bool inSection = false, seen = false;
    ForEachIniLine(text_, kCommentStarts, [&](const IniLine& l) {
        // next is the offset just past this line's "\n".
        const size_t next = static_cast<size_t>(l.text.data() - text_.data()) + l.text.size() + 1;
        if (l.kind == IniLine::Kind::Group) {
            // Only the first section of that name is used: the next group after it ends the scan.
            // With "[a]\nx=1\n\n[b]\n", point is 8, so a new key goes after "x=1" and before the
            // blank line.
            if (seen)
                return false;
            inSection = IsSection(l, section);
            seen = inSection;
            if (inSection)
                point = next;
            return true;
        }
        if (inSection && l.kind != IniLine::Kind::Blank)
            point = next;
        return true;
    });
    // npos when no section of that name exists.
    return point;
}

std::string SettingsFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const
{
    const Found f = find(section, key);
    if (f.line == std::string::npos)
        return std::string(defaultValue);
    // The value runs from valueBegin to the end of the line and is returned without trimming;
    // ReadInteger trims it.
    return text_.substr(f.valueBegin, f.lineEnd - f.valueBegin);
}

int32_t SettingsFile::ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const
{
    const Found f = find(section, key);
    if (f.line == std::string::npos)
        return defaultValue;
    // A leading "+" is dropped and the whole rest must parse. " +42 " gives 42, while "12abc", an
    // empty value or a number outside int32 gives the default.
    std::string_view digits = TrimIni(std::string_view(text_).substr(f.valueBegin, f.lineEnd - f.valueBegin));
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        return defaultValue;
    return value;
}

bool SettingsFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    // Any integer other than 0 is true; a value that does not parse gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void SettingsFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    const Found f = find(section, key);
    if (f.line != std::string::npos) {
        // The key keeps its spelling; the line becomes "key=value".
        const std::string line = text_.substr(f.keyBegin, f.keyEnd - f.keyBegin) + "=" + OneLine(value);
        // Only the line without its "\n" is replaced, so text_ keeps ending with a line end.
        text_.replace(f.line, f.lineEnd - f.line, line);
        return;
    }
    const std::string line = std::string(key) + "=" + OneLine(value) + "\n";
    const size_t at = insertionPoint(section);
    // With no such section, a new one is appended at the end, which starts on a fresh line because
    // text_ is empty or ends with "\n".
    if (at == std::string::npos)
        text_ += "[" + std::string(section) + "]\n" + line;
    else
        text_.insert(at, line);
}

void SettingsFile::WriteInteger(std::string_view section, std::string_view key, int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void SettingsFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

void SettingsFile::DeleteKey(std::string_view section, std::string_view key)
{
    // Each pass erases one line with its "\n" and then searches again, because the erase moves all
    // later offsets; so every duplicate of the key goes.
    for (Found f = find(section, key); f.line != std::string::npos; f = find(section, key))
        text_.erase(f.line, f.lineEnd - f.line + 1);
}

bool SettingsFile::UpdateFile()
{
    // A file that was refused when read would lose content if text_ were written over it.
    if (refused_)
        return false;
    // The read-only check is repeated on each write; problem_ is cleared only by a successful
    // write.
    if (IsReadOnlyFile(fileName_)) {
        problem_ = SettingsProblem::ReadOnly;
        return false;
    }
    if (!WriteFileAtomically(fileName_, text_)) {
        problem_ = SettingsProblem::WriteFailed;
        return false;
    }
    problem_ = SettingsProblem::None;
    return true;
}

std::string EscapeSettingText(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Backslashes are doubled so that UnescapeSettingText can tell them from "\x" escapes.
        // Control bytes become "\xHH": a tab is "\x09" and DEL is "\x7F". Bytes from 0x80 up, such
        // as UTF-8, pass unchanged.
        if (c == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string UnescapeSettingText(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        // The doubled backslash is tested first. A backslash that starts neither form is copied as
        // it stands, so a short "\x4" stays literal.
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '\\') {
            out.push_back('\\');
            ++i;
        } else if (value[i] == '\\' && i + 3 < value.size() && value[i + 1] == 'x' && HexDigitValue(value[i + 2]) >= 0
                   && HexDigitValue(value[i + 3]) >= 0) {
            // "\x41" gives 4*16+1 = 65, the byte 'A'.
            out.push_back(static_cast<char>(HexDigitValue(value[i + 2]) * 16 + HexDigitValue(value[i + 3])));
            i += 3;
        } else {
            out.push_back(value[i]);
        }
    }
    return out;
}

std::string ProgramBaseName(std::string_view programPath)
{
    // FileBaseName's rule, which the platform layer below the common helpers
    // cannot call: cut before the first ".".
    const std::string_view name = NamePart(programPath);
    const size_t dot = name.find('.');
    // The name is cut before its first dot: "app.bin.x" gives "app". A name that starts with a dot
    // is kept whole.
    return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

std::string SettingsFilePath(std::string_view programPath)
{
    const std::string name = ProgramBaseName(programPath);
    // The base folder gets a slash, then a folder named after the program, then the file: a
    // program path "/usr/bin/vorlix" gives "<base>/vorlix/vorlix.ini".
    return WithSlash(WithSlash(XdgBaseFolder("XDG_CONFIG_HOME", ".config")) + name) + name + ".ini";
}

} // namespace vorlix
