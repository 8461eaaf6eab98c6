#include "platform/SettingsFile.h"

#include <charconv>
#include <fstream>

#include "platform/XdgBaseFolder.h"

namespace vorlix {

namespace {

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Keys and section names compare without regard to ASCII case, as INI files do.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// A value must stay on its line.
std::string OneLine(std::string_view value)
{
    std::string s(value);
    for (char& c : s) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return s;
}

std::string WithSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    return path;
}

} // namespace

SettingsFile::SettingsFile(std::string fileName)
    : fileName_(std::move(fileName))
{
    std::ifstream in(fileName_, std::ios::binary);
    std::string raw;
    Section* current = nullptr;
    while (in && std::getline(in, raw)) {
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const std::string_view t = Trim(raw);
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            sections_.push_back({std::string(Trim(t.substr(1, t.size() - 2))), {}});
            current = &sections_.back();
            continue;
        }
        Line line;
        const size_t eq = raw.find('=');
        if (!t.empty() && t.front() != ';' && t.front() != '#' && eq != std::string::npos
            && !Trim(std::string_view(raw).substr(0, eq)).empty()) {
            line.key = std::string(Trim(std::string_view(raw).substr(0, eq)));
            line.text = raw.substr(eq + 1);
        } else {
            line.text = raw;
        }
        (current ? current->lines : preamble_).push_back(std::move(line));
    }
}

const SettingsFile::Line* SettingsFile::find(std::string_view section, std::string_view key) const
{
    // Later duplicates lose, as they do for other INI readers.
    for (const Section& s : sections_) {
        if (!SameName(s.name, section))
            continue;
        for (const Line& l : s.lines) {
            if (!l.key.empty() && SameName(l.key, key))
                return &l;
        }
    }
    return nullptr;
}

std::string SettingsFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const
{
    const Line* l = find(section, key);
    return l ? l->text : std::string(defaultValue);
}

int32_t SettingsFile::ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const
{
    const Line* l = find(section, key);
    if (!l)
        return defaultValue;
    const std::string_view t = Trim(l->text);
    std::string_view digits = t;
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
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void SettingsFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    for (Section& s : sections_) {
        if (!SameName(s.name, section))
            continue;
        for (Line& l : s.lines) {
            if (!l.key.empty() && SameName(l.key, key)) {
                l.text = OneLine(value);
                return;
            }
        }
    }
    Section* target = nullptr;
    for (Section& s : sections_) {
        if (SameName(s.name, section)) {
            target = &s;
            break;
        }
    }
    if (!target) {
        sections_.push_back({std::string(section), {}});
        target = &sections_.back();
    }
    // Keep blank lines that close a section below the new key.
    auto pos = target->lines.end();
    while (pos != target->lines.begin() && std::prev(pos)->key.empty() && Trim(std::prev(pos)->text).empty())
        --pos;
    target->lines.insert(pos, Line{std::string(key), OneLine(value)});
}

void SettingsFile::WriteInteger(std::string_view section, std::string_view key, int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void SettingsFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

std::string SettingsFile::Text() const
{
    std::string out;
    auto put = [&out](const Line& l) {
        if (!l.key.empty())
            out += l.key + "=" + l.text;
        else
            out += l.text;
        out += '\n';
    };
    for (const Line& l : preamble_)
        put(l);
    for (const Section& s : sections_) {
        out += "[" + s.name + "]\n";
        for (const Line& l : s.lines)
            put(l);
    }
    return out;
}

bool SettingsFile::UpdateFile() const
{
    return WriteFileAtomically(fileName_, Text());
}

std::string ProgramBaseName(std::string_view programPath)
{
    // FileBaseName's rule, which the platform layer below the common helpers
    // cannot call: cut before the first ".".
    const size_t slash = programPath.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? programPath : programPath.substr(slash + 1);
    const size_t dot = name.find('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

std::string SettingsFilePath(std::string_view programPath)
{
    const std::string name = ProgramBaseName(programPath);
    return WithSlash(WithSlash(XdgBaseFolder("XDG_CONFIG_HOME", ".config")) + name) + name + ".ini";
}

} // namespace vorlix
