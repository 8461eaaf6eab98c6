/*
 * Maps a word of find's single-dash language, given without its dash, to a German hint that names
 * vorlix-find's own way of doing the same. A fixed table pairs each word with its hint. Related
 * words share one of the named hint constants, and the other rows carry their hint inline.
 * FindHabitHint scans the table and returns the hint of the matching row, or nullptr when no row
 * matches. Every returned pointer points at a string literal, so it stays valid for the whole run
 * and is never freed.
 */
#include "cli/FindHabits.h"

#include <algorithm>
#include <iterator>

namespace vorlix::cli {

namespace {

// One table row: the word, compared exactly with case and all, and the hint returned for it. Both
// point at string literals, so a row owns nothing.
struct Habit {
    std::string_view word;
    const char* hint;
};

// Hints shared by several rows, so that related words such as "name", "iname" and "regex" answer
// alike and change together.
constexpr const char* kNames = "Namensmuster mit -n MUSTER, etwa -n '*.txt' (ohne -c gleich in Groß- und Kleinschreibung)";
constexpr const char* kPaths = "Muster prüfen nur den Namen: -n MUSTER und -x MUSTER, der Ordner ist der Startordner";
constexpr const char* kTimes = "--within DAUER (etwa --within 3d) oder --newer DATUM und --older DATUM";
constexpr const char* kDepth = "vorlix-find durchsucht immer alle Unterordner";
constexpr const char* kAttrs = "Attribute mit -a BUCHSTABEN, etwa -a r für schreibgeschützt";
constexpr const char* kOutput = "vorlix-find gibt die Pfade ohnehin aus; -l mit Größe und Datum, -0 für xargs -0";

// One dash and more than one letter: find's words, not clusters of short options
// anyone would mean ("-ls" stays "-l -s").
constexpr Habit kHabits[] = {
    {"name", kNames},
    {"iname", kNames},
    {"lname", kNames},
    {"regex", kNames},
    {"iregex", kNames},
    {"path", kPaths},
    {"ipath", kPaths},
    {"wholename", kPaths},
    {"iwholename", kPaths},
    {"type", "vorlix-find findet nur Dateien, keine Ordner; Geräte, FIFOs und Sockets mit -a s"},
    {"xtype", "vorlix-find findet nur Dateien, keine Ordner; Geräte, FIFOs und Sockets mit -a s"},
    {"mtime", kTimes},
    {"mmin", kTimes},
    {"ctime", "--within DAUER, --newer DATUM oder --older DATUM mit --time ctime"},
    {"cmin", "--within DAUER, --newer DATUM oder --older DATUM mit --time ctime"},
    {"atime", "--within DAUER, --newer DATUM oder --older DATUM mit --time atime"},
    {"amin", "--within DAUER, --newer DATUM oder --older DATUM mit --time atime"},
    {"newer", "--newer DATUM, mit zwei Bindestrichen, etwa --newer 2026-03-01"},
    {"newermt", "--newer DATUM, mit zwei Bindestrichen, etwa --newer 2026-03-01"},
    {"anewer", "--newer DATUM mit --time atime"},
    {"cnewer", "--newer DATUM mit --time ctime"},
    {"daystart", kTimes},
    {"size", "--min-kb N und --max-kb N, Größen in KiB"},
    {"empty", "--min-kb N und --max-kb N, Größen in KiB"},
    {"maxdepth", kDepth},
    {"mindepth", kDepth},
    {"depth", kDepth},
    {"prune", "Namen ausschließen mit -x MUSTER"},
    {"not", "Namen ausschließen mit -x MUSTER"},
    {"and", "mehrere Bedingungen gelten zusammen, ohne -and"},
    {"or", "mehrere Namensmuster mit \",\" oder \";\" trennen: -n '*.txt;*.md'"},
    {"xdev", kDepth},
    {"mount", kDepth},
    {"perm", kAttrs},
    {"readable", kAttrs},
    {"writable", kAttrs},
    {"executable", kAttrs},
    {"user", kAttrs},
    {"group", kAttrs},
    {"nouser", kAttrs},
    {"nogroup", kAttrs},
    {"uid", kAttrs},
    {"gid", kAttrs},
    {"print", kOutput},
    {"print0", "-0 für NUL nach jedem Pfad"},
    {"printf", kOutput},
    {"fprint", kOutput},
    {"exec", "die Treffer mit -0 an xargs -0 geben"},
    {"execdir", "die Treffer mit -0 an xargs -0 geben"},
    {"ok", "die Treffer mit -0 an xargs -0 geben"},
    {"delete", "die Treffer mit -0 an xargs -0 rm geben"},
    {"follow", "vorlix-find folgt Verknüpfungen ohnehin"},
};

} // namespace

const char* FindHabitHint(std::string_view word)
{
    // A linear scan over the 52 rows, none of them twice. The comparison is exact, so "Name", or
    // "-name" still carrying its dash, matches nothing.
    const auto* habit = std::find_if(std::begin(kHabits), std::end(kHabits),
                                     [word](const Habit& h) { return h.word == word; });
    // std::end means no row matched; nullptr then tells the caller the word is none of find's
    // words.
    return habit == std::end(kHabits) ? nullptr : habit->hint;
}

} // namespace vorlix::cli
