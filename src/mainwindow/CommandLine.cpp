/*
 * Answers the console requests for help and version before any window starts, and finds a
 * saved-search argument to hand on. Read decides the request, AnswerOnConsole prints the matching
 * text, and SavedSearch returns an absolute path for the first argument that names a saved search.
 */
#include "mainwindow/CommandLine.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <unistd.h>

#include "common/PathHelpers.h"
#include "common/VersionText.h"
#include "mainwindow/SavedSearchInputs.h"
#include "platform/FileWriting.h"

namespace vorlix {

CommandLine::Request CommandLine::Read(int argc, char** argv)
{
    // Anywhere on the line, as other programs take them; a folder with such a name
    // is still reachable as ./--help.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--help")
            return Request::Help;
        if (arg == "--version")
            return Request::Version;
    }
    // Without either option, the program starts its window.
    return Request::Start;
}

std::string CommandLine::HelpText()
{
    return "Aufruf: vorlix [ORDNER | DATEI.vorlix-suche]\n"
           "Öffnet das Suchfenster von Vorlix; ein ORDNER wird als Suchordner gewählt,\n"
           "eine gespeicherte Suche in DATEI geöffnet und gleich ausgeführt.\n"
           "Läuft Vorlix schon, kommt dessen Fenster nach vorn: ORDNER bleibt unbeachtet,\n"
           "DATEI öffnet und sucht es dort.\n"
           "\n"
           "      --help              diese Hilfe anzeigen\n"
           "      --version           Version anzeigen\n"
           "\n"
           "Dazu gelten die Optionen von Qt, etwa -platform NAME oder -style NAME.\n"
           "Suchen ohne Fenster: vorlix-find --help\n";
}

std::string CommandLine::VersionText()
{
    return "vorlix " + GetVersionText(3) + "\n";
}

std::optional<std::string> CommandLine::SavedSearch(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!IsSavedSearchArgument(argv[i]))
            continue;
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(StripQuotes(argv[i]), ec);
        // If the path cannot be made absolute, the argument is returned as given, with its quotes
        // stripped.
        return ec ? StripQuotes(argv[i]) : absolute.string();
    }
    return std::nullopt;
}

std::optional<int> CommandLine::AnswerOnConsole(int argc, char** argv)
{
    // Help and version end the program with exit code 0; for a start, nothing is returned.
    switch (Read(argc, argv)) {
    case Request::Help:
        WriteAll(STDOUT_FILENO, HelpText());
        return 0;
    case Request::Version:
        WriteAll(STDOUT_FILENO, VersionText());
        return 0;
    case Request::Start:
        break;
    }
    return std::nullopt;
}

} // namespace vorlix
