#pragma once
#include <optional>
#include <string>
#include <vector>

#include "search/myFFRecr.h"

namespace vorlix::cli {

struct CliOptions {
    myFFRecr criteria; // with the start folders
    int sortColumn = -1; // -1 = store order
    bool descending = false;
    bool longFormat = false;
    bool lines = false; // PATH:LINE:TEXT of the first match, as grep -n
    bool nullSeparated = false;
    bool showSkipped = false; // one line per item not searched, on standard error
    bool noCache = false;     // the text of documents taken out anew, none kept
    int threads = 0; // 0 = one per core; 1 = the serial walk
    std::optional<std::string> savedSearch; // --suche: criteria and folders from this file
    bool fileError = false;  // the error is the saved search's, not one of the usage
    bool showHelp = false;
    bool showVersion = false;
};

// Parses argv; on bad usage returns false and sets error to a German message.
bool ParseCliOptions(int argc, char** argv, CliOptions& options, std::string& error);

std::string CliUsageText();

} // namespace vorlix::cli
