#pragma once
#include <optional>
#include <string>

namespace vorlix {

// "vorlix --help" and "vorlix --version" answer on the console before anything else
// runs: no window, no display, no single-instance guard. Every other argument is
// left to Qt and to the window: a start folder or a saved search.
class CommandLine {
public:
    enum class Request { Start, Help, Version };

    static Request Read(int argc, char** argv);
    static std::string HelpText();
    static std::string VersionText();

    // Writes the answer to standard output and returns the exit code, or nothing
    // when the program is to start its window.
    static std::optional<int> AnswerOnConsole(int argc, char** argv);

    // The first argument that names a saved search, made absolute, for the
    // instance that runs already: it may work in another folder. Read before Qt
    // takes its options out, which name no saved search.
    static std::optional<std::string> SavedSearch(int argc, char** argv);
};

} // namespace vorlix
