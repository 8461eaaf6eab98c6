/*
 * Parses the vorlix-find command line into CliOptions. It first scans for find-style words such as
 * -name, then runs getopt_long over short and long options to fill the search criteria and output
 * settings. Each value is checked as it is read, and any failure returns false with a German
 * message in error. Afterwards the combinations are checked, the date options become one
 * DateWindow, and either a saved search file supplies criteria and folders, or the remaining words
 * become folders and the attribute rules are applied. CliUsageText builds the help from the same
 * tables the parser uses.
 */
#include "cli/CliOptions.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <getopt.h>

#include "cli/FindHabits.h"
#include "platform/CoreCount.h"
#include "platform/LocalDate.h"
#include "search/AttributeTable.h"
#include "search/ResultColumns.h"
#include "search/SavedSearch.h"

namespace vorlix::cli {

namespace {

// Accepts whole decimal KiB only: "12" gives 12288 bytes. "12k", "-1", "" or a count whose bytes
// would exceed INT64_MAX fail and leave bytes unchanged.
bool parseKiB(const char* text, int64_t& bytes)
{
    const std::string_view s(text);
    int64_t kib = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), kib);
    if (ec != std::errc() || ptr != s.data() + s.size() || kib < 0 || kib > INT64_MAX / 1024)
        return false;
    bytes = kib * 1024;
    return true;
}

// More threads than this gain nothing and only cost memory.
constexpr int kMaxThreads = 256;

// The whole word must be a number from 1 to kMaxThreads. from_chars writes into threads directly,
// so "4x" stores 4 yet returns false, and the caller then stops.
bool parseThreads(const char* text, int& threads)
{
    const std::string_view s(text);
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), threads);
    return ec == std::errc() && ptr == s.data() + s.size() && threads >= 1 && threads <= kMaxThreads;
}

// Each letter ORs in its bit from kAttributeTable. An unknown letter fails at once, and an empty
// text gives mask 0.
bool parseAttributes(std::string_view letters, uint32_t& mask)
{
    mask = 0;
    for (char c : letters) {
        const auto* entry = std::find_if(kAttributeTable.begin(), kAttributeTable.end(),
                                         [c](const AttributeEntry& e) { return e.letter == c; });
        if (entry == kAttributeTable.end())
            return false;
        mask |= entry->bit;
    }
    return true;
}

// Letters in table order, for the help and error texts.
std::string attributeLetters()
{
    std::string letters;
    for (const AttributeEntry& e : kAttributeTable)
        letters += e.letter;
    return letters;
}

// The console's sort keys, joined by separator.
std::string sortKeys(std::string_view separator)
{
    std::string keys;
    for (const ResultColumn& c : kResultColumns) {
        if (!keys.empty())
            keys += separator;
        keys += c.sortKey;
    }
    return keys;
}

// The instant a date names: its midnight, or the time given with it.
std::optional<int64_t> parseInstant(const char* text)
{
    const auto when = ParseLocalDate(text);
    return when ? LocalDateTimeToSeconds(*when) : std::nullopt;
}

// --within becomes an instant: now minus the duration, so files from then on match. It gives
// nullopt when the duration is not understood.
std::optional<int64_t> parseWithin(const char* text)
{
    const auto span = ParseDuration(text);
    return span ? InstantBefore(NowSeconds(), *span) : std::nullopt;
}

// From the earlier of the two instants up to the second before the later one;
// given the wrong way round they are exchanged, as the sizes are. Either may be open.
DateWindow windowBetween(std::optional<int64_t> from, std::optional<int64_t> before, DateKind kind)
{
    // Example: from 500 and before 100 are swapped, giving From 100 and To 499.
    if (from && before && *from > *before)
        std::swap(from, before);
    DateWindow w;
    w.Which = kind;
    w.From = from;
    // The later bound is exclusive, so before = 1000 gives To = 999; a missing bound leaves that
    // side open.
    if (before)
        w.To = *before - 1;
    return w;
}

// A short option prints as "-x". Long-only codes, and the 0 that optopt holds for an unknown long
// option, take the word just before optind instead.
std::string optionName(char** argv, int index, int opt)
{
    if (opt > 0 && opt < 256)
        return std::string("-") + static_cast<char>(opt);
    return argv[index - 1];
}

// Long-only codes start at 256, above every char, so they never clash with a short letter, and
// optionName tells them apart by value.
enum LongOnly { kMinKb = 256, kMaxKb, kShowSkipped, kLines, kNoCache, kNewer, kOlder, kWithin, kTime, kHelp, kVersion, kSavedSearch };

constexpr const char* kDateForms = "JJJJ-MM-TT oder TT.MM.JJJJ, auch mit Uhrzeit HH:MM";

// The options that say how to search and what to print, not what to find: the
// only ones that go with a saved search, whose file holds every criterion.
bool GoesWithSavedSearch(int opt)
{
    static constexpr int kRunAndOutput[] = {'s', 'r', 'l', '0', 'j', kLines, kShowSkipped, kNoCache,
                                            kHelp, kVersion, kSavedSearch};
    return std::find(std::begin(kRunAndOutput), std::end(kRunAndOutput), opt) != std::end(kRunAndOutput);
}

// The criteria and folders of the saved search in the file o.savedSearch, which no
// option or folder of the command line may change.
bool TakeSavedSearch(const std::string& criteriaOption, const char* folder, CliOptions& o, std::string& error)
{
    // criteriaOption holds the first criterion given, for example "--name"; any criterion makes
    // --suche fail.
    if (!criteriaOption.empty()) {
        error = "--suche nimmt alle Suchkriterien aus der Datei und geht nicht zusammen mit " + criteriaOption + ".";
        return false;
    }
    // folder is the first word left after the options, if any.
    if (folder) {
        error = "--suche nimmt die Ordner aus der Datei und geht nicht zusammen mit dem Ordner " + std::string(folder) + ".";
        return false;
    }
    std::optional<myFFRecr> saved = LoadSearchFile(*o.savedSearch, error);
    // fileError marks failures that come from the file itself; it is set before the checks and
    // cleared only once the file has supplied folders.
    o.fileError = true;
    if (!saved)
        return false;
    if (saved->Folders.empty()) {
        error = *o.savedSearch + ": Die gespeicherte Suche nennt keinen Ordner.";
        return false;
    }
    o.fileError = false;
    // Replaces o.criteria wholly. The options allowed with --suche set only other members of o, so
    // nothing parsed earlier is lost.
    o.criteria = std::move(*saved);
    return true;
}

// Whether the long option word (without "--" and "=VALUE") takes the next word as
// its value: by its whole name, or by a start no other option shares, as getopt does.
bool LongTakesValue(std::string_view word, const option* longOptions)
{
    // Example: with "name" and "newer" both starting with "n", "--n" is ambiguous and gives false,
    // while "--na" finds name and gives true.
    const option* found = nullptr;
    for (const option* o = longOptions; o->name; ++o) {
        const std::string_view name = o->name;
        // An exact name wins even when it is also the start of a longer option.
        if (name == word)
            return o->has_arg == required_argument;
        if (name.substr(0, word.size()) == word) {
            if (found)
                return false; // ambiguous: getopt refuses it
            found = o;
        }
    }
    return found && found->has_arg == required_argument;
}

// The first word of find's language where an option stands, with what to use
// instead. The values of options are passed over, so that "-t -name" still looks
// for the text "-name"; "--" ends the options.
std::optional<std::string> FindHabit(int argc, char** argv, const char* shortOptions, const option* longOptions)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--")
            break;
        // A lone "-" and every word not starting with "-" are values or folders.
        if (word.size() < 2 || word[0] != '-')
            continue;
        if (word[1] == '-') {
            // "--name=x" carries its value in the word, while "--name x" skips x.
            if (word.find('=') == std::string_view::npos && LongTakesValue(word.substr(2), longOptions))
                ++i;
            continue;
        }
        // Only words with a single leading dash are compared with find's words.
        if (const char* hint = FindHabitHint(word.substr(1)))
            return std::string(word) + " gehört zu find, nicht zu vorlix-find; hier: " + hint + ".";
        // Short options: the first that takes a value takes the rest of the word, or the next one.
        for (size_t k = 1; k < word.size() && word[k] != ':'; ++k) {
            const char* spec = std::strchr(shortOptions, word[k]);
            // An unknown letter ends the scan of this word; getopt reports it later.
            if (!spec)
                break;
            if (spec[1] == ':') {
                if (k + 1 == word.size())
                    ++i;
                break;
            }
        }
    }
    return std::nullopt;
}

} // namespace

// The attribute letters, sort keys and thread count come from the same tables and WalkThreads the
// parser uses, so the help always matches them.
std::string CliUsageText()
{
    return "Aufruf: vorlix-find [OPTIONEN] ORDNER...\n"
           "       vorlix-find [AUSGABEOPTIONEN] --suche DATEI\n"
           "Sucht Dateien in den ORDNERn und ihren Unterordnern und gibt ihre Pfade aus.\n"
           "Eine Datei an der Stelle eines ORDNERs wird selbst geprüft, wie ein Fund.\n"
           "\n"
           "  -n, --name MUSTER       Dateinamen, die gesucht werden (Vorgabe \"*\");\n"
           "                          mehrere Muster mit \",\" oder \";\" trennen\n"
           "  -x, --exclude MUSTER    Dateinamen, die ausgeschlossen werden\n"
           "  -t, --text TEXT         Text, den die Datei enthalten muss\n"
           "  -c, --case              Groß-/Kleinschreibung der Namen beachten\n"
           "  -C, --text-case         Groß-/Kleinschreibung des Textes beachten\n"
           "  -D, --documents         den Text auch in Dokumenten (PDF, Office,\n"
           "                          OpenDocument, EPUB, RTF) und Archiven (zip, 7z,\n"
           "                          tar, gz, xz, bz2, zst) suchen, nur mit -t\n"
           "      --no-cache          den Text der Dokumente neu entpacken und nicht für\n"
           "                          die nächste Suche aufheben\n"
           "      --min-kb N          Mindestgröße in KiB, 0 = keine\n"
           "      --max-kb N          Höchstgröße in KiB, 0 = keine\n"
           "      --newer DATUM       nur Dateien ab DATUM: 2026-03-01 oder 1.3.2026,\n"
           "                          auch mit Uhrzeit: 2026-03-01T14:30, 1.3.2026 14:30\n"
           "      --older DATUM       nur Dateien vor DATUM\n"
           "      --within DAUER      nur Dateien der letzten DAUER: Zahl mit h Stunden,\n"
           "                          d Tagen, w Wochen, m Monaten oder y Jahren (3d)\n"
           "      --time ZEIT         welche Zeit zählt: mtime Änderung (Vorgabe),\n"
           "                          ctime Statusänderung, atime Zugriff, btime Erstellung\n"
           "  -a, --attr BUCHSTABEN   Attribute, die gesetzt sein müssen, aus \""
           + attributeLetters() + "\"\n"
           "                          (a Archiv, h versteckt, r schreibgeschützt, s System,\n"
           "                          t temporär, c komprimiert)\n"
           "  -H, --hidden            versteckte Dateien und Ordner einbeziehen\n"
           "      --suche DATEI       die gespeicherte Suche aus DATEI ausführen, in ihren\n"
           "                          Ordnern; ohne Suchkriterien und ORDNER\n"
           "  -s, --sort SPALTE       sortieren nach " + sortKeys(", ") + "\n"
           "  -r, --desc              absteigend sortieren\n"
           "  -l, --long              die fünf Spalten der Ergebnisliste, durch\n"
           "                          Tabulatoren getrennt\n"
           "      --lines             je Treffer PFAD:ZEILE:TEXT der ersten Fundstelle,\n"
           "                          nur mit -t; in einem Archiv oder PDF\n"
           "                          PFAD:MITGLIED:ZEILE:TEXT bzw. PFAD:Seite N:ZEILE:TEXT\n"
           "  -0, --null              NUL statt Zeilenende nach jedem Pfad; mit --lines\n"
           "                          NUL nach dem Pfad und nach dem Text\n"
           "      --show-skipped      jeden Ordner und jede Datei, die nicht durchsucht\n"
           "                          werden konnten, mit dem Grund melden\n"
           "  -j, --threads N         mit N Threads suchen (Vorgabe: einer je Prozessorkern,\n"
           "                          mindestens vier, hier " + std::to_string(WalkThreads()) + "); die Treffer kommen\n"
           "                          immer in derselben Reihenfolge, 1 = ein Thread\n"
           "      --help              diese Hilfe anzeigen\n"
           "      --version           Version anzeigen\n"
           "\n"
           "Eine Zusammenfassung steht auf der Standardfehlerausgabe, mit der Zahl dessen,\n"
           "was nicht durchsucht werden konnte.\n"
           "Ausdrücke von find wie -name, -type oder -mtime gibt es nicht; an ihrer Stelle\n"
           "stehen -n MUSTER, --within DAUER, --newer DATUM und --min-kb N.\n"
           "Rückgabewert: 0 = Treffer gefunden, 1 = keine Treffer, 2 = falscher Aufruf,\n"
           "ein Fehler, oder keine Treffer, aber etwas konnte nicht durchsucht werden.\n";
}

bool ParseCliOptions(int argc, char** argv, CliOptions& o, std::string& error)
{
    // getopt_long also accepts any unique start of a long name, for example "--vers".
    static const option kLong[] = {
        {"name", required_argument, nullptr, 'n'},   {"exclude", required_argument, nullptr, 'x'},
        {"text", required_argument, nullptr, 't'},   {"case", no_argument, nullptr, 'c'},
        {"text-case", no_argument, nullptr, 'C'},    {"min-kb", required_argument, nullptr, kMinKb},
        {"max-kb", required_argument, nullptr, kMaxKb}, {"attr", required_argument, nullptr, 'a'},
        {"hidden", no_argument, nullptr, 'H'},       {"sort", required_argument, nullptr, 's'},
        {"desc", no_argument, nullptr, 'r'},         {"long", no_argument, nullptr, 'l'},
        {"null", no_argument, nullptr, '0'},         {"show-skipped", no_argument, nullptr, kShowSkipped},
        {"threads", required_argument, nullptr, 'j'}, {"lines", no_argument, nullptr, kLines},
        {"documents", no_argument, nullptr, 'D'},   {"no-cache", no_argument, nullptr, kNoCache},
        {"newer", required_argument, nullptr, kNewer}, {"older", required_argument, nullptr, kOlder},
        {"within", required_argument, nullptr, kWithin}, {"time", required_argument, nullptr, kTime},
        {"help", no_argument, nullptr, kHelp},
        {"suche", required_argument, nullptr, kSavedSearch},
        {"version", no_argument, nullptr, kVersion}, {nullptr, 0, nullptr, 0}};

    // The leading ':' makes getopt return ':' for a missing value instead of '?', so the two
    // errors get separate messages.
    static constexpr const char* kShort = ":n:x:t:cCDa:Hs:rl0j:";
    // Runs before getopt, because getopt would otherwise read "-name" as -n with the value "ame".
    if (std::optional<std::string> habit = FindHabit(argc, argv, kShort, kLong)) {
        error = *habit;
        return false;
    }
    bool hiddenBox = false;
    std::optional<int64_t> newer, older, within;
    DateKind dateKind = DateKind::Modified;
    bool timeGiven = false;
    myFFRecr& r = o.criteria;
    optind = 0; // full reset, so the parser can run more than once
    // Silences getopt's own messages; every error is reported through error instead.
    opterr = 0;
    std::string criteriaOption; // the first one given, for the message about --suche
    int c;
    // Reset after each option, because getopt_long sets it only for long options.
    int longIndex = -1;
    while ((c = getopt_long(argc, argv, kShort, kLong, &longIndex)) != -1) {
        if (!GoesWithSavedSearch(c) && criteriaOption.empty())
            criteriaOption = longIndex >= 0 ? std::string("--") + kLong[longIndex].name : optionName(argv, optind, c);
        longIndex = -1;
        switch (c) {
        // A repeated option replaces the earlier value.
        case 'n': r.IncludeMasks = optarg; break;
        case 'x': r.ExcludeMasks = optarg; break;
        case 't': r.FindString = optarg; break;
        case 'c': r.CmpCaseSensitive = true; break;
        case 'C': r.CmpPatternCase = true; break;
        case 'D': r.Documents = true; break;
        case kNoCache: o.noCache = true; break;
        case kMinKb:
            // MinSize is written only when the value is valid.
            if (!parseKiB(optarg, r.MinSize)) {
                error = "Ungültige Mindestgröße: " + std::string(optarg);
                return false;
            }
            break;
        case kMaxKb: {
            int64_t bytes = 0;
            if (!parseKiB(optarg, bytes)) {
                error = "Ungültige Höchstgröße: " + std::string(optarg);
                return false;
            }
            // 0 KiB means no upper bound and is stored as kNoMaxSize.
            r.MaxSize = bytes == 0 ? kNoMaxSize : bytes;
            break;
        }
        case kNewer:
        case kOlder: {
            const auto instant = parseInstant(optarg);
            if (!instant) {
                error = std::string("Ungültiges Datum für ") + (c == kNewer ? "--newer" : "--older") + ": " + optarg
                    + " (" + kDateForms + ")";
                return false;
            }
            (c == kNewer ? newer : older) = instant;
            break;
        }
        case kWithin:
            within = parseWithin(optarg);
            if (!within) {
                error = "Ungültige Dauer für --within: " + std::string(optarg)
                    + " (eine Zahl ab 1 mit h, d, w, m oder y, etwa 3d)";
                return false;
            }
            break;
        case kTime:
            if (const auto kind = DateKindOfWord(optarg)) {
                dateKind = *kind;
            } else {
                error = "Unbekannte Zeit für --time: " + std::string(optarg) + " (" + DateKindWords() + ")";
                return false;
            }
            // Recorded separately, because --time without a date option is an error below.
            timeGiven = true;
            break;
        case 'a':
            if (!parseAttributes(optarg, r.Attributes)) {
                error = "Unbekannte Attribute: " + std::string(optarg) + " (erlaubt: " + attributeLetters() + ")";
                return false;
            }
            break;
        case 'H': hiddenBox = true; break;
        case 's':
            // ColumnOfSortKey returns a negative value for an unknown key.
            o.sortColumn = ColumnOfSortKey(optarg);
            if (o.sortColumn < 0) {
                error = "Unbekannte Spalte: " + std::string(optarg) + " (" + sortKeys(", ") + ")";
                return false;
            }
            break;
        case 'r': o.descending = true; break;
        case 'l': o.longFormat = true; break;
        case kLines: o.lines = true; break;
        case '0': o.nullSeparated = true; break;
        case kShowSkipped: o.showSkipped = true; break;
        case 'j':
            if (!parseThreads(optarg, o.threads)) {
                error = "Ungültige Zahl der Threads: " + std::string(optarg) + " (1 bis " + std::to_string(kMaxThreads) + ")";
                return false;
            }
            break;
        case kSavedSearch: o.savedSearch = optarg; break;
        // Returns at once: later options, the combination checks and the folder requirement are
        // all skipped.
        case kHelp: o.showHelp = true; return true;
        case kVersion: o.showVersion = true; return true;
        case ':':
            error = "Option braucht einen Wert: " + optionName(argv, optind, optopt);
            return false;
        // '?' for an unknown option, and any other code.
        default:
            error = "Unbekannte Option: " + optionName(argv, optind, optopt);
            return false;
        }
    }
    const bool saved = o.savedSearch.has_value();
    // Only the first word left after the options is named in the error.
    if (saved && !TakeSavedSearch(criteriaOption, optind < argc ? argv[optind] : nullptr, o, error))
        return false;
    // The window saves the box ticked also without a text, where it does nothing.
    if (!saved && r.Documents && r.FindString.empty()) {
        error = "-D sucht Text in Dokumenten und Archiven und braucht -t TEXT.";
        return false;
    }
    // Applies to saved searches too: the file's search text must not be empty.
    if (o.lines && r.FindString.empty()) {
        error = saved ? "--lines gibt die Fundstelle eines Textes aus und braucht eine gespeicherte Suche mit Text."
                      : "--lines gibt die Fundstelle eines Textes aus und braucht -t TEXT.";
        return false;
    }
    if (o.lines && o.longFormat) {
        error = "--lines und --long gehen nicht zusammen.";
        return false;
    }
    // Both set the lower bound, so only one of them may be given.
    if (within && newer) {
        error = "--within und --newer gehen nicht zusammen.";
        return false;
    }
    if (timeGiven && !newer && !older && !within) {
        error = "--time wählt die Zeit für --newer, --older oder --within und braucht eine davon.";
        return false;
    }
    // --within takes the place of --newer. For example, --within 3d together with --older gives a
    // window from now minus three days up to the second before the --older instant.
    if (newer || older || within)
        r.Date = windowBetween(newer ? newer : within, older, dateKind);
    if (saved)
        return true; // attribute rules and hidden box as the file has them
    // GNU getopt_long moves words that are not options to the end, so folders may stand between
    // options.
    for (int i = optind; i < argc; ++i)
        r.Folders.emplace_back(argv[i]);
    if (r.Folders.empty()) {
        error = "Kein Ordner angegeben.";
        return false;
    }
    // Reached only without --suche; a saved search returned earlier with the file's own attribute
    // rules and hidden setting.
    ApplyAttributeRules(r, hiddenBox);
    return true;
}

} // namespace vorlix::cli
