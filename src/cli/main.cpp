/*
 * Starts the console program with the user's locale and hands the standard output and error
 * descriptors to the runner, whose result is the exit code.
 */
#include <clocale>
#include <unistd.h>

#include "cli/CliRunner.h"
#include "platform/FileWriting.h"

int main(int argc, char** argv)
{
    vorlix::ReserveClosedStandardStreams();
    std::setlocale(LC_ALL, "");
    return vorlix::cli::RunCli(argc, argv, STDOUT_FILENO, STDERR_FILENO);
}
