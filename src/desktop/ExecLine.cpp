#include "desktop/ExecLine.h"

#include <string_view>

namespace vorlix {

namespace {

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

// The characters that the desktop-entry rules reserve because a shell reads them.
bool HasReservedCharacter(const std::string& text)
{
    return text.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
}

// The text that the codes leave of the argument holds a reserved character: a
// shell is likely to read it, so each value must reach that shell as one word.
bool IsShellText(const std::string& arg)
{
    std::string literal;
    for (size_t i = 0; i < arg.size(); ++i) {
        if (arg[i] != '%' || i + 1 == arg.size())
            literal += arg[i];
        else if (arg[++i] == '%')
            literal += '%';
    }
    return HasReservedCharacter(literal);
}

bool IsBlankOrOperator(char c)
{
    return std::string_view(" \t\n;&|()<>").find(c) != std::string_view::npos;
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

// text as one word for a POSIX shell: in single quotes, each ' written as '\''.
std::string ShellQuoted(const std::string& text)
{
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += '\'';
    return out;
}

// True when a POSIX shell that has read text would take what follows as more of a
// plain word: text does not end inside quotes, backquotes or a comment, nor behind
// a backslash or "$", and opens no here-document or arithmetic on the way.
bool EndsInPlainWord(const std::string& text)
{
    enum class State { Plain, Single, Double, Backquote, Comment } state = State::Plain;
    bool wordStart = true;
    bool afterDollar = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (state) {
        case State::Plain:
            // Quotes mean nothing in a here-document, and arithmetic expands what
            // is quoted as if it were not.
            if (text.compare(i, 2, "<<") == 0 || text.compare(i, 2, "((") == 0)
                return false;
            if (c == '\\') {
                if (++i == text.size())
                    return false;
            } else if (c == '\'') {
                state = State::Single;
            } else if (c == '"') {
                state = State::Double;
            } else if (c == '`') {
                state = State::Backquote;
            } else if (c == '#' && wordStart) {
                state = State::Comment;
            }
            // $'...' would read backslash escapes inside the quotes.
            afterDollar = c == '$';
            wordStart = IsBlankOrOperator(c);
            break;
        case State::Single:
            if (c == '\'')
                state = State::Plain;
            break;
        case State::Double:
        case State::Backquote:
            if (c == '\\')
                ++i;
            else if (c == (state == State::Double ? '"' : '`'))
                state = State::Plain;
            break;
        case State::Comment:
            if (c == '\n') {
                state = State::Plain;
                wordStart = true;
            }
            break;
        }
    }
    return state == State::Plain && !afterDollar;
}

std::string Joined(const std::vector<std::string>& values, bool quote)
{
    std::string out;
    for (const std::string& v : values) {
        if (!out.empty())
            out += ' ';
        out += quote ? ShellQuoted(v) : v;
    }
    return out;
}

std::string RefusalText(const std::string& desktopFile)
{
    return "Die Standard-Anwendung wird nicht gestartet: Ihre Befehlszeile (Exec in " + desktopFile
           + ") setzt den Dateinamen an eine Stelle, an der eine Shell ihn als Befehl lesen könnte.";
}

} // namespace

std::optional<ExecLine> ExecLine::Parse(const std::string& exec)
{
    auto args = SplitExec(exec);
    if (!args || args->empty())
        return std::nullopt;
    ExecLine line;
    line.args_ = std::move(*args);
    return line;
}

ExecLine::Command ExecLine::Expand(const std::vector<std::string>& files, const std::string& icon,
                                   const std::string& name, const std::string& desktopFile) const
{
    const Values values{files, icon, name, desktopFile};
    Command command;
    for (const std::string& a : args_) {
        if (!ExpandInto(a, values, command.args)) {
            command.args.clear();
            command.refusal = RefusalText(desktopFile);
            return command;
        }
    }
    if (!HasFileCode(args_))
        command.args.insert(command.args.end(), files.begin(), files.end());
    return command;
}

// False when a value would land where a shell could read it as a command.
bool ExecLine::ExpandInto(const std::string& a, const Values& v, std::vector<std::string>& out)
{
    // Codes that stand alone may become several arguments, or none; no shell is
    // asked, so the values go as they are.
    if (a == "%F" || a == "%U") {
        out.insert(out.end(), v.files.begin(), v.files.end());
        return true;
    }
    if (a == "%f" || a == "%u") {
        if (!v.files.empty())
            out.push_back(v.files.front());
        return true;
    }
    if (a == "%i") {
        if (!v.icon.empty()) {
            out.push_back("--icon");
            out.push_back(v.icon);
        }
        return true;
    }
    const bool shell = IsShellText(a);
    std::string expanded;
    bool onlyCodes = true;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != '%' || i + 1 == a.size()) {
            expanded += a[i];
            onlyCodes = false;
            continue;
        }
        std::vector<std::string> values;
        switch (a[++i]) {
        case '%':
            expanded += '%';
            onlyCodes = false;
            continue;
        case 'f': case 'u':
            if (!v.files.empty())
                values.push_back(v.files.front());
            break;
        case 'F': case 'U': values = v.files; break;
        case 'i':
            if (!v.icon.empty())
                values.push_back(v.icon);
            break;
        case 'c': values.push_back(v.name); break;
        case 'k': values.push_back(v.desktopFile); break;
        default: continue; // deprecated or unknown: removed
        }
        if (shell && !EndsInPlainWord(expanded))
            return false;
        expanded += Joined(values, shell);
    }
    if (!expanded.empty() || !onlyCodes || a.empty())
        out.push_back(std::move(expanded));
    return true;
}

} // namespace vorlix
