/*
 * Reads the [Desktop Entry] group of a desktop file into a key map and answers questions from it:
 * the localized name, whether the application can be started, its program, and the argument list
 * for opening files. Load reads the file with a size cap and passes the text to Parse. Values are
 * stored as written, and every reader goes through Value, which resolves the string escapes on
 * each call. Program and Arguments both parse the Exec line anew through ExecLine, and Arguments
 * puts the terminal and "-e" in front for a Terminal=true entry.
 */
#include "desktop/DesktopEntry.h"

#include <cstdlib>

#include "desktop/ExecLine.h"
#include "platform/FileKind.h"
#include "platform/IniLines.h"
#include "platform/ProgramStart.h"

namespace vorlix {

namespace {

// A backslash before s, n, t, r or another backslash becomes that character; any other pair is
// kept as both characters, and a lone trailing backslash is kept as it is. For example, "a\sb"
// gives "a b", while "\$" stays "\$".
std::string Unescaped(const std::string& raw)
{
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            out += raw[i];
            continue;
        }
        // Advancing i here consumes the escaped character, so the three characters "\\s" give a
        // backslash followed by "s", not a space.
        const char next = raw[++i];
        switch (next) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: // not a string escape: the Exec quoting may need it
            out += '\\';
            out += next;
        }
    }
    return out;
}

} // namespace

std::optional<DesktopEntry> DesktopEntry::Load(const std::string& file)
{
    std::string text;
    if (ReadSmallFile(file, kDesktopFileLimit, text) != SmallFile::Read)
        return std::nullopt;
    return Parse(text, file);
}

DesktopEntry DesktopEntry::Parse(const std::string& text, const std::string& file)
{
    DesktopEntry e;
    e.file_ = file;
    bool inEntry = false;
    // A group header switches reading on or off, so keys of other groups such as [Desktop Action
    // ...] are ignored, and a later [Desktop Entry] header turns reading back on.
    ForEachIniLine(text, "#", [&](const IniLine& l) {
        if (l.kind == IniLine::Kind::Group)
            inEntry = l.name == "Desktop Entry";
        else if (inEntry && l.kind == IniLine::Kind::Entry)
            e.values_.emplace(l.name, TrimIni(l.value)); // the first of a key counts
        return true;
    });
    return e;
}

std::string DesktopEntry::Value(const std::string& key) const
{
    const auto it = values_.find(key);
    return it == values_.end() ? std::string() : Unescaped(it->second);
}

std::string DesktopEntry::LocalName() const
{
    const char* lang = nullptr;
    // The first variable that is set and non-empty wins, so an empty LC_ALL falls through to
    // LC_MESSAGES.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        lang = std::getenv(var);
        if (lang && *lang)
            break;
    }
    if (lang && *lang) {
        std::string l = lang;
        // Drops the encoding and the modifier. "de_DE.UTF-8" becomes "de_DE", and the loop then
        // tries Name[de_DE] and then Name[de]. Without a '_', both keys are the same.
        l = l.substr(0, l.find_first_of(".@"));
        for (const std::string& key : {"Name[" + l + "]", "Name[" + l.substr(0, l.find('_')) + "]"}) {
            const std::string v = Value(key);
            if (!v.empty())
                return v;
        }
    }
    return Value("Name");
}

std::string DesktopEntry::Terminal() const
{
    // Only the exact value "true" counts. The result is empty when x-terminal-emulator is not
    // found.
    return Value("Terminal") == "true" ? FindProgram("x-terminal-emulator") : std::string();
}

bool DesktopEntry::Launchable() const
{
    // Values are compared exactly, so "True" or "1" do not count as true.
    if (Value("Type") != "Application" || Value("Hidden") == "true")
        return false;
    // A console program started without a terminal would run unseen.
    if (Value("Terminal") == "true" && Terminal().empty())
        return false;
    const std::string tryExec = Value("TryExec");
    if (!tryExec.empty() && FindProgram(tryExec).empty())
        return false;
    return !Program().empty();
}

std::string DesktopEntry::Program() const
{
    const auto line = ExecLine::Parse(Value("Exec"));
    return line ? FindProgram(line->Program()) : std::string();
}

std::optional<std::vector<std::string>> DesktopEntry::Arguments(const std::vector<std::string>& files,
                                                                std::string* refusal) const
{
    // If the Exec line cannot be parsed, a German refusal naming the file is built. Refusals reach
    // the caller only when the refusal pointer is non-null.
    const auto line = ExecLine::Parse(Value("Exec"));
    ExecLine::Command command;
    if (line)
        command = line->Expand(files, Value("Icon"), LocalName(), file_);
    else
        command.refusal = "Die Befehlszeile (Exec in " + file_ + ") der Standard-Anwendung ist fehlerhaft.";
    if (!command.refusal.empty()) {
        if (refusal)
            *refusal = command.refusal;
        return std::nullopt;
    }
    const std::string terminal = Terminal();
    // The result reads x-terminal-emulator, -e, and then the expanded command.
    if (!terminal.empty())
        command.args.insert(command.args.begin(), {terminal, "-e"});
    return command.args;
}

} // namespace vorlix
