#pragma once
#include <string_view>

namespace vorlix::cli {

// A word of find's language given with one dash ("-name", "-mtime"): getopt
// would read "-name" as "-n ame" and search for names holding "ame", so such a
// word is refused. Returns what vorlix-find offers instead, a German hint, or
// nullptr for a word that is no such habit. word is without its dash.
const char* FindHabitHint(std::string_view word);

} // namespace vorlix::cli
