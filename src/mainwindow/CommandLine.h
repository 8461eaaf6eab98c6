#pragma once
#include <optional>
#include <string>

namespace vorlix {

// "vorlix --help" and "vorlix --version" answer on the console before anything else
// runs: no window, no display, no single-instance guard. Every other argument is
// left to Qt and to the window as before.
class CommandLine {
public:
    enum class Request { Start, Help, Version };

    static Request Read(int argc, char** argv);
    static std::string HelpText();
    static std::string VersionText();

    // Writes the answer to standard output and returns the exit code, or nothing
    // when the program is to start its window.
    static std::optional<int> AnswerOnConsole(int argc, char** argv);
};

} // namespace vorlix
