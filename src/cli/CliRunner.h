#pragma once
#include <cstdio>

namespace vorlix::cli {

// Runs the console search: parses the arguments, searches, writes the hits to
// outFd and the summary and messages to errFd. Returns the exit status:
// 0 hits found, 1 no hit, 2 bad usage or an error.
int RunCli(int argc, char** argv, int outFd, int errFd);

} // namespace vorlix::cli
