/*
 * Writes search criteria to a small INI-style text file and reads them back. SavedSearchText
 * writes a comment, the section header and the version. It then writes one line per value for each
 * kFields entry, in table order, with every value escaped. ParseSavedSearch checks the size, drops
 * a byte order mark, checks the declared version and rejects text that is not UTF-8. ReadEntries
 * then unescapes each value and hands it to its field's read function, which fills a Draft, and
 * ApplyAttributeRules completes the criteria. SaveSearchFile and LoadSearchFile wrap these in an
 * atomic write and a size-bounded read, with the path put before every error message.
 */
#include "search/SavedSearch.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <map>
#include <vector>

#include "common/ErrorText.h"
#include "platform/AsciiCase.h"
#include "platform/CaseFold.h"
#include "platform/FileKind.h"
#include "platform/FileWriting.h"
#include "platform/IniLines.h"
#include "platform/IsoDateTime.h"
#include "platform/LocalDate.h"
#include "platform/Utf8Case.h"
#include "search/AttributeTable.h"

namespace vorlix {

namespace {

// The only section a file may have; DeclaredVersion requires it as the first line that is neither
// blank nor a comment.
constexpr std::string_view kSection = "Vorlix-Suche";
constexpr std::string_view kVersionKey = "Version";
// Lines starting with "#" are comments for ForEachIniLine and are skipped when reading.
constexpr std::string_view kCommentStarts = "#";
// The UTF-8 byte order mark, which ParseSavedSearch drops from the start of the text before
// parsing.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

constexpr std::string_view kNotASearch = "Die Datei ist keine gespeicherte Suche von Vorlix.";
constexpr std::string_view kNoVersion = "Die Datei ist keine gespeicherte Suche von Vorlix: Unter [Vorlix-Suche] "
                                        "fehlt die Zeile Version=1.";
constexpr std::string_view kTooLarge = "Die Datei ist zu groß für eine gespeicherte Suche (mehr als 1 MiB).";

// ---- values -----------------------------------------------------------------

void AppendHexByte(std::string& out, unsigned char byte)
{
    // Writes a byte as \x and two upper-case hex digits, which Unescape reads back; for example,
    // byte 27 becomes "\x1B".
    static const char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

// A value as it stands in the file: valid UTF-8 without line breaks, and without
// blanks at either end, which editors and readers trim.
std::string Escape(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    // Reads the bytes unsigned, so that the comparisons against 0x80 and 0x20 work.
    const auto* bytes = reinterpret_cast<const uint8_t*>(value.data());
    for (size_t i = 0; i < value.size();) {
        const uint8_t b = bytes[i];
        if (b >= 0x80) {
            // A sequence the decoder accepts is copied unchanged; where it reports an invalid
            // unit, the byte at i is written as \xHH and the loop resumes u.length bytes further
            // on.
            const casefold::Decoded u = casefold::DecodeUtf8(bytes + i, bytes + value.size());
            if (u.unit >= casefold::kInvalidBase)
                AppendHexByte(out, b);
            else
                out.append(value.substr(i, u.length));
            i += u.length;
            continue;
        }
        // Blanks and tabs are escaped only at the first and last byte, so trimming cannot remove
        // them; for example, " a" is written "\x20a", while an inner tab stays as it is.
        const bool atEdge = i == 0 || i + 1 == value.size();
        if (b == '\\')
            out += "\\\\";
        else if (b == '\n')
            out += "\\n";
        else if (b == '\r')
            out += "\\r";
        else if ((b < 0x20 && b != '\t') || b == 0x7F || ((b == ' ' || b == '\t') && atEdge))
            AppendHexByte(out, b);
        else
            out += static_cast<char>(b);
        ++i;
    }
    return out;
}

bool Unescape(std::string_view raw, std::string& out, std::string& why)
{
    // On failure, out holds the value only up to the bad sequence.
    out.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            out += raw[i];
            continue;
        }
        if (i + 1 == raw.size()) {
            why = "ein \\ am Ende des Werts (ein \\ selbst wird \\\\ geschrieben)";
            return false;
        }
        // Consumes the letter after the backslash.
        const char next = raw[++i];
        if (next == '\\') {
            out += '\\';
        } else if (next == 'n') {
            out += '\n';
        } else if (next == 'r') {
            out += '\r';
        } else if (next == 'x' && i + 2 < raw.size() && HexDigitValue(raw[i + 1]) >= 0 && HexDigitValue(raw[i + 2]) >= 0) {
            out += static_cast<char>(HexDigitValue(raw[i + 1]) * 16 + HexDigitValue(raw[i + 2]));
            // Skips to the second digit; the loop's ++i then moves past it.
            i += 2;
        } else {
            // The letter, and after an x what should have been its two digits.
            size_t end = i;
            // The message quotes the letter, and after an x up to two more characters, counted as
            // whole UTF-8 characters; for example, "\xZ9" is quoted as "\xZ9".
            for (int chars = next == 'x' ? 3 : 1; chars > 0 && end < raw.size(); --chars)
                end += Utf8CharLength(raw.data() + end, raw.data() + raw.size());
            why = "unbekannte Folge „\\" + std::string(raw.substr(i, end - i))
                + "“ (erlaubt: \\\\, \\n, \\r und \\x mit zwei Hexadezimalziffern)";
            return false;
        }
    }
    return true;
}

// A value for a message: whole when short, else its start.
std::string Shown(std::string_view value)
{
    // The limit counts bytes; a longer value is cut at the last whole character ending within 60
    // bytes and gets "…". For example, 70 ASCII bytes show as the first 60 plus "…".
    constexpr size_t kMost = 60;
    if (value.size() <= kMost)
        return std::string(value);
    size_t end = 0;
    while (end < value.size()) {
        const size_t next = end + Utf8CharLength(value.data() + end, value.data() + value.size());
        if (next > kMost)
            break;
        end = next;
    }
    return std::string(value.substr(0, end)) + "…";
}

std::string BadValue(std::string_view key, std::string_view value, std::string_view expected)
{
    return "ungültiger Wert „" + Shown(value) + "“ für " + std::string(key) + " (erwartet: " + std::string(expected)
        + ")";
}

std::string UnknownValue(std::string_view key, std::string_view value, std::string_view allowed)
{
    return "unbekannter Wert „" + Shown(value) + "“ für " + std::string(key) + " (erlaubt: " + std::string(allowed)
        + ")";
}

// ---- the kinds of values ----------------------------------------------------

struct Draft {
    // Starts at myFFRecr's defaults, so a key the file lacks keeps its default.
    myFFRecr criteria;
    // Kept apart because ApplyAttributeRules sets DoHidden only after every line is read.
    bool hiddenBox = false; // the box "versteckte Dateien": DoHidden as the window or console set it
};

std::string FlagText(bool on)
{
    // ReadFlag accepts exactly these two words, in lower case.
    return on ? "ja" : "nein";
}

bool ReadFlag(std::string_view key, std::string_view value, bool& on, std::string& why)
{
    if (value == "ja" || value == "nein") {
        on = value == "ja";
        return true;
    }
    why = UnknownValue(key, value, "ja, nein");
    return false;
}

// Bytes as a decimal number; empty where empty is allowed, for no bound.
bool ReadBytes(std::string_view key, std::string_view value, int64_t& bytes, std::string& why)
{
    // from_chars takes no "+", blanks or suffix, and reports overflow as an error. "12k" fails on
    // end, and "-5" parses but fails the bytes >= 0 test.
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), bytes);
    if (ec == std::errc() && end == value.data() + value.size() && bytes >= 0)
        return true;
    why = BadValue(key, value, "eine ganze Zahl von Byte ab 0");
    return false;
}

std::string AttributeLetters(uint32_t bits)
{
    std::string letters;
    for (const AttributeEntry& e : kAttributeTable)
        if (bits & e.bit)
            letters += e.letter;
    return letters;
}

bool ReadAttributes(std::string_view key, std::string_view value, uint32_t& bits, std::string& why)
{
    // An empty value gives no bits; letters must match the table's case, and a repeated letter
    // sets the same bit again.
    bits = 0;
    for (char c : value) {
        const auto* e = std::find_if(kAttributeTable.begin(), kAttributeTable.end(),
                                     [c](const AttributeEntry& a) { return a.letter == c; });
        if (e == kAttributeTable.end()) {
            // ~0u lists every letter of the table, in table order.
            why = UnknownValue(key, value, "Buchstaben aus " + AttributeLetters(~0u));
            return false;
        }
        bits |= e->bit;
    }
    return true;
}

bool ReadDateKind(std::string_view key, std::string_view value, DateKind& kind, std::string& why)
{
    if (const auto found = DateKindOfWord(value)) {
        kind = *found;
        return true;
    }
    why = UnknownValue(key, value, DateKindWords());
    return false;
}

// A moment outside the years 0000 to 9999 has no date text; "@" and its seconds
// keep it whole.
std::string MomentText(const std::optional<int64_t>& seconds)
{
    // No bound is written as an empty value, which ReadMoment reads back as no bound.
    if (!seconds)
        return {};
    if (std::optional<std::string> text = IsoLocalDateTime(*seconds))
        return *text;
    // ReadMoment reads "@" and the seconds back unchanged, negative ones included.
    return "@" + std::to_string(*seconds);
}

// A date alone, as --newer takes it ("2026-03-01", "1.3.2026"): digits, dashes and dots only.
std::optional<LocalDateTime> DateAlone(std::string_view value)
{
    // Only a value made of digits, dashes and dots is tried as a bare day; anything else goes to
    // the "@" or ISO branches.
    if (value.find_first_not_of("0123456789-.") != std::string_view::npos)
        return std::nullopt;
    return ParseLocalDate(value);
}

// Where a day stands for a bound: From is its first second, To its last, so that
// "Von=2026-03-01" and "Bis=2026-03-31" take all of March, as the window's days do.
enum class DayBound : bool { Start, End };

bool ReadMoment(std::string_view key, std::string_view value, DayBound bound, std::optional<int64_t>& seconds,
                std::string& why)
{
    seconds.reset();
    if (value.empty())
        return true;
    if (const std::optional<LocalDateTime> day = DateAlone(value)) {
        // Turns a bare day into its first or last second, so "Bis=2026-03-31" includes that whole
        // day. If the day has no such second, the value falls through to the error.
        seconds = bound == DayBound::Start ? StartOfLocalDay(day->year, day->month, day->day)
                                           : EndOfLocalDay(day->year, day->month, day->day);
        if (seconds)
            return true;
    } else if (value.front() == '@') {
        int64_t s = 0;
        auto [end, ec] = std::from_chars(value.data() + 1, value.data() + value.size(), s);
        // size() > 1 rejects a lone "@"; from_chars accepts a leading "-", so earlier moments read
        // back.
        if (ec == std::errc() && end == value.data() + value.size() && value.size() > 1) {
            seconds = s;
            return true;
        }
    } else if ((seconds = ParseIsoDateTime(value))) {
        return true;
    }
    why = BadValue(key, value, "ein Datum wie 2026-03-01, Datum und Uhrzeit wie 2026-03-01T00:00:00+01:00, oder leer");
    return false;
}

// ---- the keys ---------------------------------------------------------------

using Values = std::vector<std::string>;

struct Field {
    std::string_view key;
    void (*write)(const myFFRecr& r, Values& values);
    // The unescaped value into the draft; false with the reason, without the line.
    bool (*read)(std::string_view key, const std::string& value, Draft& d, std::string& why);
    // A repeating key may stand on several lines, each read on its own; only Ordner sets it. Its
    // writer gives one line per folder, or none, and its reader appends each one.
    bool repeats = false;
};

// Every criterion, in the order of the file. FilesInclude, FilesExclude and
// DoHidden follow from the attributes and the hidden box (ApplyAttributeRules), so
// only those two are kept: a file edited by hand cannot ask for an attribute with
// the test switched off.
const Field kFields[] = {
    {"Namensmuster", [](const myFFRecr& r, Values& v) { v.push_back(r.IncludeMasks); },
     [](std::string_view, const std::string& s, Draft& d, std::string&) { return d.criteria.IncludeMasks = s, true; }},
    {"Ausschlussmuster", [](const myFFRecr& r, Values& v) { v.push_back(r.ExcludeMasks); },
     [](std::string_view, const std::string& s, Draft& d, std::string&) { return d.criteria.ExcludeMasks = s, true; }},
    {"Text", [](const myFFRecr& r, Values& v) { v.push_back(r.FindString); },
     [](std::string_view, const std::string& s, Draft& d, std::string&) { return d.criteria.FindString = s, true; }},
    {"GroßKleinNamen", [](const myFFRecr& r, Values& v) { v.push_back(FlagText(r.CmpCaseSensitive)); },
     [](std::string_view k, const std::string& s, Draft& d, std::string& why) {
         return ReadFlag(k, s, d.criteria.CmpCaseSensitive, why);
     }},
    {"GroßKleinText", [](const myFFRecr& r, Values& v) { v.push_back(FlagText(r.CmpPatternCase)); },
     [](std::string_view k, const std::string& s, Draft& d, std::string& why) {
         return ReadFlag(k, s, d.criteria.CmpPatternCase, why);
     }},
    {"Dokumente", [](const myFFRecr& r, Values& v) { v.push_back(FlagText(r.Documents)); },
     [](std::string_view k, const std::string& s, Draft& d, std::string& why) {
         return ReadFlag(k, s, d.criteria.Documents, why);
     }},
    {"Mindestgröße", [](const myFFRecr& r, Values& v) { v.push_back(std::to_string(r.MinSize)); },
     [](std::string_view k, const std::string& s, Draft& d, std::string& why) {
         // Reset first, so an empty value means no lower bound instead of keeping a default.
         d.criteria.MinSize = 0;
         return s.empty() || ReadBytes(k, s, d.criteria.MinSize, why);
     }},
    {"Höchstgröße",
     [](const myFFRecr& r, Values& v) { v.push_back(r.MaxSize == kNoMaxSize ? std::string() : std::to_string(r.MaxSize)); },
     [](std::string_view k, const std::string& s, Draft& d, std::string& why) {
         // The writer gives an empty value for kNoMaxSize, so an unbounded size reads back
         // unbounded.
         d.criteria.MaxSize = kNoMaxSize;
         return s.empty() || ReadBytes(k, s, d.criteria.MaxSize, why);
     }},
    {"Attribute", [](const myFFRecr& r, Values& v) { v.push_back(AttributeLetters(r.Attributes)); },
     [](std::string_view k, const std::string& s, Draft& d, std::string& why) {
         return ReadAttributes(k, s, d.criteria.Attributes, why);
     }},
    {"Versteckte", [](const myFFRecr& r, Values& v) { v.push_back(FlagText(r.DoHidden)); },
     [](std::string_view k, const std::string& s, Draft& d, std::string& why) { return ReadFlag(k, s, d.hiddenBox, why); }},
    {"Unterordner", [](const myFFRecr& r, Values& v) { v.push_back(FlagText(r.RecurseDirs)); },
     [](std::string_view k, const std::string& s, Draft& d, std::string& why) {
         return ReadFlag(k, s, d.criteria.RecurseDirs, why);
     }},
    {"Zeitart", [](const myFFRecr& r, Values& v) { v.emplace_back(DateKindWord(r.Date.Which)); },
     [](std::string_view k, const std::string& s, Draft& d, std::string& why) {
         return ReadDateKind(k, s, d.criteria.Date.Which, why);
     }},
    {"Von", [](const myFFRecr& r, Values& v) { v.push_back(MomentText(r.Date.From)); },
     [](std::string_view k, const std::string& s, Draft& d, std::string& why) {
         // Von takes a bare day from its first second and Bis from its last, through DayBound.
         return ReadMoment(k, s, DayBound::Start, d.criteria.Date.From, why);
     }},
    {"Bis", [](const myFFRecr& r, Values& v) { v.push_back(MomentText(r.Date.To)); },
     [](std::string_view k, const std::string& s, Draft& d, std::string& why) {
         return ReadMoment(k, s, DayBound::End, d.criteria.Date.To, why);
     }},
    {"Ordner", [](const myFFRecr& r, Values& v) { v.insert(v.end(), r.Folders.begin(), r.Folders.end()); },
     [](std::string_view, const std::string& s, Draft& d, std::string&) { return d.criteria.Folders.push_back(s), true; },
     true},
};

// The keys a file may hold, for the message about one it may not.
std::string KnownKeys()
{
    // Version comes first, then the field keys in file order.
    std::string keys(kVersionKey);
    for (const Field& f : kFields)
        keys += ", " + std::string(f.key);
    return keys;
}

// A linear, case-sensitive lookup; the table is small.
const Field* FieldOf(std::string_view key)
{
    for (const Field& f : kFields)
        if (f.key == key)
            return &f;
    return nullptr;
}

// ---- reading ----------------------------------------------------------------

// The format version the file declares: the first thing that is no comment must
// be the header, and the version must stand in its section; 0 where either fails.
struct Declared {
    // Stays 0 when the value is missing, malformed or negative; ParseSavedSearch refuses any
    // version below 1.
    int64_t version = 0;
    // Chooses the kNoVersion message over kNotASearch.
    bool lacksVersion = false; // the header is there, no line "Version=" below it
};

Declared DeclaredVersion(std::string_view text)
{
    int64_t version = 0;
    bool inSection = false;
    bool versionLine = false;
    // A callback that returns false stops the walk; version is then whatever has been read so far.
    ForEachIniLine(text, kCommentStarts, [&](const IniLine& l) {
        switch (l.kind) {
        case IniLine::Kind::Blank:
        case IniLine::Kind::Comment:
            return true;
        case IniLine::Kind::Group:
            // A group other than kSection, or a second group after it, ends the walk before a
            // version is found.
            if (inSection || l.name != kSection)
                return false;
            inSection = true;
            return true;
        case IniLine::Kind::Entry:
            // An entry before any header means the text is no saved search.
            if (!inSection)
                return false;
            // Other keys before Version are passed over here; ReadEntries checks them later.
            if (l.name != kVersionKey)
                return true;
            versionLine = true;
            {
                // The value is trimmed, then must be a whole non-negative decimal: "1 " gives 1,
                // while "1a" gives 0.
                const std::string_view v = TrimIni(l.value);
                auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), version);
                if (ec != std::errc() || end != v.data() + v.size() || version < 0)
                    version = 0;
            }
            // Stops at the first Version line, whether or not its value was good.
            return false;
        case IniLine::Kind::Other:
            // An unparsable line stops the walk before the header but is passed over inside the
            // section, where ReadEntries reports it.
            return inSection;
        }
        return false;
    });
    // Also true when a second group stopped the walk before any Version line.
    return {version, inSection && !versionLine};
}

// The number of the first line holding bytes that are no UTF-8, or 0.
size_t FirstLineNotUtf8(std::string_view text)
{
    // Reads the bytes unsigned, so bytes from 0x80 upwards are told apart from ASCII.
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    size_t line = 1;
    for (size_t i = 0; i < text.size();) {
        // Counts line breaks as it goes, so the line returned is 1-based.
        if (bytes[i] == '\n')
            ++line;
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        const casefold::Decoded u = casefold::DecodeUtf8(bytes + i, bytes + text.size());
        // The first undecodable sequence decides the line; the rest of the text is not checked.
        if (u.unit >= casefold::kInvalidBase)
            return line;
        i += u.length;
    }
    return 0;
}

// The entries of a file whose header, version and encoding are good.
bool ReadEntries(std::string_view text, Draft& d, std::string& error)
{
    // Holds each key with the line where it first stood, for the message about a repeat.
    std::map<std::string_view, size_t> seen; // key → its line
    size_t line = 0;
    bool headerPassed = false;
    std::string value;
    ForEachIniLine(text, kCommentStarts, [&](const IniLine& l) {
        // Counted on every call, including blank and comment lines.
        ++line;
        const std::string at = "Zeile " + std::to_string(line) + ": ";
        switch (l.kind) {
        case IniLine::Kind::Blank:
        case IniLine::Kind::Comment:
            return true;
        case IniLine::Kind::Group:
            // The first group is the header DeclaredVersion already accepted; the assignment
            // yields true. Any later group is an error.
            if (!headerPassed)
                return headerPassed = true;
            error = at + "unerwarteter Abschnitt „" + Shown(TrimIni(l.text)) + "“ (eine gespeicherte Suche hat nur ["
                + std::string(kSection) + "]).";
            return false;
        case IniLine::Kind::Other:
            error = at + "unvollständige Zeile „" + Shown(TrimIni(l.text)) + "“ (erwartet: Schlüssel=Wert).";
            return false;
        case IniLine::Kind::Entry:
            break;
        }
        const Field* field = FieldOf(l.name);
        if (!field && l.name != kVersionKey) {
            error = at + "unbekannter Schlüssel „" + Shown(l.name) + "“ (bekannt: " + KnownKeys() + ").";
            return false;
        }
        // emplace keeps the first line. A second Version line, or a repeat of any non-repeating
        // key, is refused and names the earlier line.
        const auto [earlier, first] = seen.emplace(l.name, line);
        if (!first && !(field && field->repeats)) {
            error = at + std::string(l.name) + " steht schon in Zeile " + std::to_string(earlier->second) + ".";
            return false;
        }
        // The Version line's value was already checked by DeclaredVersion.
        if (!field)
            return true; // the version, read before
        std::string why;
        // The trimmed value is unescaped into the reused buffer and then read; either step leaves
        // its reason in why, and the first bad line ends the walk.
        if (!Unescape(TrimIni(l.value), value, why) || !field->read(field->key, value, d, why)) {
            error = at + why + ".";
            return false;
        }
        return true;
    });
    // Relies on error being empty on entry, which ParseSavedSearch ensures.
    return error.empty();
}

std::string Named(const std::string& path, std::string_view message)
{
    return path + ": " + std::string(message);
}

} // namespace

std::string SavedSearchText(const myFFRecr& criteria)
{
    // A comment line, which the reader skips.
    std::string text = "# Gespeicherte Suche von Vorlix; Größen in Byte, Zeiten in Ortszeit mit Abstand zu UTC\n";
    text += "[" + std::string(kSection) + "]\n";
    text += std::string(kVersionKey) + "=" + std::to_string(kSavedSearchVersion) + "\n";
    Values values;
    // Every field is written, even at its default; Ordner with no folders writes no line.
    for (const Field& f : kFields) {
        values.clear();
        f.write(criteria, values);
        for (const std::string& v : values)
            text += std::string(f.key) + "=" + Escape(v) + "\n";
    }
    return text;
}

// Versions: a file of a later format is refused, since what it adds would be lost
// without a word. A later reader takes version 1 as it stands here, missing keys
// at their defaults. Within one version an unknown key is refused, not passed
// over: every new key comes with a new version, so one this reader does not know
// is a typing error or damage, and passing over it would widen the search unseen.
std::optional<myFFRecr> ParseSavedSearch(std::string_view text, std::string& error)
{
    error.clear();
    // The size is checked before any parsing, so an oversized text is never walked.
    if (text.size() > kSavedSearchMaxSize) {
        error = kTooLarge;
        return std::nullopt;
    }
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    const auto [version, lacksVersion] = DeclaredVersion(text);
    // Covers a missing header, a missing or malformed Version, and Version=0.
    if (version < 1) {
        error = lacksVersion ? kNoVersion : kNotASearch;
        return std::nullopt;
    }
    if (version > kSavedSearchVersion) {
        error = "Die Suche wurde mit einer neueren Version von Vorlix gespeichert (Format " + std::to_string(version)
            + "; diese Version liest Format " + std::to_string(kSavedSearchVersion) + ").";
        return std::nullopt;
    }
    // Checked after the version, so a file without the header gets kNotASearch, whatever its
    // encoding.
    if (const size_t line = FirstLineNotUtf8(text)) {
        error = "Die Datei ist nicht in UTF-8 geschrieben (Zeile " + std::to_string(line) + ").";
        return std::nullopt;
    }
    Draft d;
    if (!ReadEntries(text, d, error))
        return std::nullopt;
    // Runs after all entries are read, so Attribute and Versteckte combine whatever their order in
    // the file.
    ApplyAttributeRules(d.criteria, d.hiddenBox);
    return d.criteria;
}

bool SaveSearchFile(const std::string& path, const myFFRecr& criteria, std::string& error)
{
    error.clear();
    // Cleared first so an old errno is not reported; if the write fails without setting errno, EIO
    // stands in its place.
    errno = 0;
    if (WriteFileAtomically(path, SavedSearchText(criteria)))
        return true;
    error = Named(path, "Die Suche konnte nicht gespeichert werden: " + FileErrorText(errno != 0 ? errno : EIO) + ".");
    return false;
}

std::optional<myFFRecr> LoadSearchFile(const std::string& path, std::string& error)
{
    error.clear();
    std::string text;
    errno = 0;
    // Bounded by the same kSavedSearchMaxSize that ParseSavedSearch checks.
    switch (ReadSmallFile(path, kSavedSearchMaxSize, text)) {
    case SmallFile::Read:
        break;
    case SmallFile::Missing:
        error = Named(path, "Die Datei gibt es nicht.");
        return std::nullopt;
    case SmallFile::NotAFile:
        error = Named(path, "Das ist keine gewöhnliche Datei.");
        return std::nullopt;
    case SmallFile::TooLarge:
        error = Named(path, kTooLarge);
        return std::nullopt;
    case SmallFile::Unreadable:
        error = Named(path, "Die Datei konnte nicht gelesen werden: " + FileErrorText(errno != 0 ? errno : EIO) + ".");
        return std::nullopt;
    }
    std::optional<myFFRecr> criteria = ParseSavedSearch(text, error);
    // Parse errors get the path in front, like the read errors above.
    if (!criteria)
        error = Named(path, error);
    return criteria;
}

} // namespace vorlix
