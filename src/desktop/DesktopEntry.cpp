#include "desktop/DesktopEntry.h"

#include <cstdlib>
#include <sstream>

#include "platform/FileKind.h"
#include "platform/ProgramStart.h"

namespace vorlix {

namespace {

std::string Trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const size_t last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

std::string Unescaped(const std::string& raw)
{
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            out += raw[i];
            continue;
        }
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

bool IsFileCode(char c)
{
    return c == 'f' || c == 'F' || c == 'u' || c == 'U';
}

bool HasFileCode(const std::vector<std::string>& args)
{
    for (const std::string& a : args)
        for (size_t i = 0; i + 1 < a.size(); ++i) {
            if (a[i] != '%')
                continue;
            if (IsFileCode(a[i + 1]))
                return true;
            ++i; // "%%" hides what follows
        }
    return false;
}

std::string JoinedFiles(const std::vector<std::string>& files)
{
    std::string out;
    for (const std::string& f : files)
        out += (out.empty() ? "" : " ") + f;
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
    std::istringstream lines(text);
    std::string line;
    bool inEntry = false;
    while (std::getline(lines, line)) {
        const std::string t = Trimmed(line);
        if (t.empty() || t[0] == '#')
            continue;
        if (t[0] == '[') {
            inEntry = t == "[Desktop Entry]";
            continue;
        }
        const size_t eq = t.find('=');
        if (!inEntry || eq == std::string::npos)
            continue;
        // The first of a key counts.
        e.values_.emplace(Trimmed(t.substr(0, eq)), Trimmed(t.substr(eq + 1)));
    }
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
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        lang = std::getenv(var);
        if (lang && *lang)
            break;
    }
    if (lang && *lang) {
        std::string l = lang;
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
    return Value("Terminal") == "true" ? FindProgram("x-terminal-emulator") : std::string();
}

bool DesktopEntry::Launchable() const
{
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
    const auto args = SplitExec(Value("Exec"));
    return args && !args->empty() ? FindProgram(args->front()) : std::string();
}

std::optional<std::vector<std::string>> DesktopEntry::Arguments(const std::vector<std::string>& files) const
{
    const auto args = SplitExec(Value("Exec"));
    if (!args || args->empty())
        return std::nullopt;
    std::vector<std::string> line = ExpandFieldCodes(*args, files, Value("Icon"), LocalName(), file_);
    const std::string terminal = Terminal();
    if (!terminal.empty())
        line.insert(line.begin(), {terminal, "-e"});
    return line;
}

std::optional<std::vector<std::string>> SplitExec(const std::string& exec)
{
    std::vector<std::string> args;
    std::string current;
    bool inArg = false;
    bool quoted = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size()
                       && std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
                current += exec[++i];
            } else {
                current += c;
            }
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inArg)
                args.push_back(std::move(current));
            current.clear();
            inArg = false;
        } else if (c == '"') {
            quoted = true;
            inArg = true;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inArg)
        args.push_back(std::move(current));
    return args;
}

std::vector<std::string> ExpandFieldCodes(const std::vector<std::string>& args, const std::vector<std::string>& files,
                                          const std::string& icon, const std::string& name,
                                          const std::string& desktopFile)
{
    std::vector<std::string> out;
    const std::string first = files.empty() ? std::string() : files.front();
    for (const std::string& a : args) {
        // Codes that stand alone may become several arguments, or none.
        if (a == "%F" || a == "%U") {
            out.insert(out.end(), files.begin(), files.end());
            continue;
        }
        if (a == "%f" || a == "%u") {
            if (!files.empty())
                out.push_back(first);
            continue;
        }
        if (a == "%i") {
            if (!icon.empty()) {
                out.push_back("--icon");
                out.push_back(icon);
            }
            continue;
        }
        std::string expanded;
        bool onlyCodes = true;
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i] != '%' || i + 1 == a.size()) {
                expanded += a[i];
                onlyCodes = false;
                continue;
            }
            switch (a[++i]) {
            case '%': expanded += '%'; onlyCodes = false; break;
            case 'f': case 'u': expanded += first; break;
            case 'F': case 'U': expanded += JoinedFiles(files); break;
            case 'i': expanded += icon; break;
            case 'c': expanded += name; break;
            case 'k': expanded += desktopFile; break;
            default: break; // deprecated or unknown: removed
            }
        }
        if (!expanded.empty() || !onlyCodes || a.empty())
            out.push_back(std::move(expanded));
    }
    if (!HasFileCode(args))
        out.insert(out.end(), files.begin(), files.end());
    return out;
}

} // namespace vorlix
