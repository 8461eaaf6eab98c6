#include <clocale>
#include <unistd.h>

#include "cli/CliRunner.h"

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    return vorlix::cli::RunCli(argc, argv, STDOUT_FILENO, STDERR_FILENO);
}
