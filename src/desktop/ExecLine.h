#pragma once
#include <optional>
#include <string>
#include <vector>

namespace vorlix {

// The Exec value of a desktop entry, split into its arguments by the quoting rules:
// blanks separate, double quotes group, and inside them a backslash takes the next
// of " ` $ \ literally.
//
// Field codes expand as the desktop-entry rules say: %f %u one file, %F %U every
// file as its own argument, %i "--icon" and the icon, %c the name, %k the desktop
// file, %% a percent sign; deprecated codes go. A command without a file code gets
// the files appended, so that it opens them anyway.
//
// A code inside a larger argument that holds characters a shell reads
// (sh -c "echo %f >> log") puts its value into text that a shell will parse; the
// rules leave that undefined. There the value is quoted for a POSIX shell, so that
// it stays one word of data whatever bytes it holds, and the command is refused
// where a shell would not take that quoting as such. The quoting holds for one
// reading: a script that evaluates the word again (eval, let) does so itself.
class ExecLine {
public:
    // exec with the string escapes already resolved; nullopt for an unterminated
    // quote or a line without a program.
    static std::optional<ExecLine> Parse(const std::string& exec);

    // The program as the line names it.
    const std::string& Program() const { return args_.front(); }

    // What the line gives for these files: the arguments, or why it is refused.
    struct Command {
        std::vector<std::string> args;
        std::string refusal; // German; empty when args holds the command
    };
    Command Expand(const std::vector<std::string>& files, const std::string& icon, const std::string& name,
                   const std::string& desktopFile) const;

private:
    struct Values {
        const std::vector<std::string>& files;
        const std::string& icon;
        const std::string& name;
        const std::string& desktopFile;
    };
    static bool ExpandInto(const std::string& arg, const Values& values, std::vector<std::string>& out);

    std::vector<std::string> args_;
};

} // namespace vorlix
