/*
 * Tests the text format of saved searches. SavedSearchText writes a criteria record, and
 * ParseSavedSearch reads it back or refuses it with one German message. SaveSearchFile and
 * LoadSearchFile do the same through a file, and the path heads each of their messages. Expected
 * records come from Criteria, which applies the same attribute rules as the window and the
 * console, while File puts the header lines in front of the lines a case gives. Dates are written
 * as local time with their offset, so the zone in force matters when writing and not when reading.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <functional>

#include "EnvVar.h"
#include "TempDir.h"
#include "platform/FileAttributes.h"
#include "search/SavedSearch.h"

using namespace vorlix;
using vorlix::test::ReadWholeFile;
using vorlix::test::TempDir;
using vorlix::test::TimeZone;
using vorlix::test::UtcSeconds;

namespace vorlix {
// A failed comparison shows the two records as files.
void PrintTo(const myFFRecr& r, std::ostream* os)
{
    *os << "\n" << SavedSearchText(r);
}
} // namespace vorlix

namespace {

// A record as the window and the console make it: attribute switches and hidden
// entries by ApplyAttributeRules.
myFFRecr Criteria(bool hiddenBox, const std::function<void(myFFRecr&)>& fill)
{
    myFFRecr r;
    fill(r);
    // Runs after fill, so the rules see the attributes the case chose; the round trips and the
    // hand-written file are both compared with records finished this way.
    ApplyAttributeRules(r, hiddenBox);
    return r;
}

std::string File(const std::string& lines)
{
    return "[Vorlix-Suche]\nVersion=1\n" + lines;
}

// A named record to write and read back; the name goes to SCOPED_TRACE so a failure says which
// case broke.
struct RoundTrip {
    const char* name;
    myFFRecr criteria;
};

} // namespace

TEST(SavedSearch, EveryRecordComesBackAsItWasWritten)
{
    // Held for the whole test, so writing and reading share one zone; reading in other zones is
    // the next test's subject.
    const TimeZone berlin("Europe/Berlin");
    const RoundTrip cases[] = {
        {"Vorgaben", Criteria(false, [](myFFRecr& r) { r.Folders = {"/"}; })},
        {"jedes Feld", Criteria(true, [](myFFRecr& r) {
             // Masks travel as whole strings, whatever separator they use.
             r.IncludeMasks = "*.txt;*.md";
             r.ExcludeMasks = "*~,*.bak";
             r.FindString = "Zwetschgenröster";
             r.CmpCaseSensitive = true;
             r.CmpPatternCase = true;
             r.Documents = true;
             r.MinSize = 1024;
             // 5 << 20 is 5242880 bytes.
             r.MaxSize = 5 << 20;
             r.Attributes = faArchive | faReadOnly | faCompressed | faTemporary;
             r.RecurseDirs = false;
             // 21:59:59 UTC on 31 August is 23:59:59 in Berlin under summer time, the last second
             // of that local day.
             r.Date = {DateKind::Accessed, UtcSeconds(2026, 3, 1, 0, 0, 0), UtcSeconds(2026, 8, 31, 21, 59, 59)};
             // The list keeps its order and the repeated entry, since the parsed record must equal
             // this one.
             r.Folders = {"/home/anna", "/tmp", "/home/anna"};
         })},
        // The hidden box stays off where the attribute asks for hidden entries.
        {"Attribut versteckt", Criteria(false, [](myFFRecr& r) { r.Attributes = faHidden | faSystem; })},
        {"Namen aus Bytes", Criteria(false, [](myFFRecr& r) {
             // Folders mixing valid UTF-8 with bytes that are not, plus a trailing backslash: a
             // file holding such bytes raw is refused, so the writer has to escape them for this
             // round trip to succeed.
             r.Folders = {"/tmp/caf\xE9", "\xFF\xFE/\xC3", "/ok/\xF0\x9F\x98\x80/\xED\xA0\x80", "ende\\"};
             r.IncludeMasks = "*\xE4*";
             // Line breaks, a tab and control bytes inside the value, plus a backslash followed by
             // n that must come back as those two characters, not as a line break.
             r.FindString = "Zeile 1\nZeile 2\r\n\ttab\x01\x7F\\n";
         })},
        {"= und Leerzeichen", Criteria(false, [](myFFRecr& r) {
             // Blank-only, padded, empty and '='-holding values, and ones that read like a comment
             // or the section header, must all come back unchanged, although the reader trims
             // blanks around keys and values.
             r.Folders = {"/a=b/ c ", "  führend", " ", "\t", "=", "", "# kein Kommentar", "[Vorlix-Suche]"};
             r.IncludeMasks = "a = b";
             r.ExcludeMasks = " ";
             r.FindString = " x = y ";
         })},
        {"nur ab", Criteria(false, [](myFFRecr& r) { r.Date.From = UtcSeconds(2025, 12, 31, 23, 0, 0); })},
        {"nur bis", Criteria(false, [](myFFRecr& r) {
             r.Date = {DateKind::StatusChanged, std::nullopt, UtcSeconds(2000, 2, 29, 12, 0, 0)};
         })},
        {"Zeitart ohne Grenzen", Criteria(false, [](myFFRecr& r) { r.Date.Which = DateKind::Created; })},
        // Moments no four-digit year holds, and sizes at the ends of their range.
        {"Grenzwerte", Criteria(false, [](myFFRecr& r) {
             // A minimum size above the maximum is kept as given; the round trip neither swaps nor
             // rejects it.
             r.Date = {DateKind::Modified, -99999999999999, INT64_MAX};
             r.MinSize = INT64_MAX;
             r.MaxSize = 0;
         })},
        {"keine Ordner", Criteria(false, [](myFFRecr&) {})},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is written and then parsed; the parse must succeed, leave the message empty
        // and give back an equal record.
        const std::string text = SavedSearchText(c.criteria);
        std::string error;
        const std::optional<myFFRecr> back = ParseSavedSearch(text, error);
        ASSERT_TRUE(back) << error << "\n" << text;
        EXPECT_EQ(*back, c.criteria);
        EXPECT_EQ(error, "");
        // What an editor would do to it: lines ending in CR LF, blanks at their ends.
        std::string edited;
        // Every line end becomes a blank, CR and LF, so the reader must drop both from each line's
        // end without touching values whose own blanks were written as escapes.
        for (char ch : text)
            edited += ch == '\n' ? std::string(" \r\n") : std::string(1, ch);
        // error is not cleared and may still hold what the first parse left; this pass is judged
        // by the returned record alone.
        const std::optional<myFFRecr> again = ParseSavedSearch(edited, error);
        ASSERT_TRUE(again) << error;
        EXPECT_EQ(*again, c.criteria);
    }
}

TEST(SavedSearch, DatesAreLocalWithTheirOffsetAndMeanTheSameMomentInAnyZone)
{
    struct Moment {
        int64_t seconds;
        const char* text; // as written in Berlin
    };
    // 07:30 UTC on 15 January is 08:30 in Berlin winter time, hence +01:00; 10:00 UTC on 1 July is
    // 12:00 at +02:00.
    const Moment moments[] = {
        {UtcSeconds(2026, 1, 15, 7, 30, 0), "2026-01-15T08:30:00+01:00"},
        {UtcSeconds(2026, 7, 1, 10, 0, 0), "2026-07-01T12:00:00+02:00"},
        {UtcSeconds(2026, 3, 29, 1, 0, 0), "2026-03-29T03:00:00+02:00"}, // the first summer second
        // The hour that comes twice when the clocks go back: the offset tells them apart.
        {UtcSeconds(2026, 10, 25, 0, 30, 0), "2026-10-25T02:30:00+02:00"},
        {UtcSeconds(2026, 10, 25, 1, 30, 0), "2026-10-25T02:30:00+01:00"},
        // Local mean time, 53 minutes 28 seconds ahead, fits no "+HH:MM": given in UTC.
        {UtcSeconds(1890, 6, 1, 12, 0, 0), "1890-06-01T12:00:00Z"},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.text);
        myFFRecr r;
        // Only the upper bound is set, so the Bis line carries the moment.
        r.Date.To = m.seconds;
        std::string text;
        {
            const TimeZone berlin("Europe/Berlin");
            text = SavedSearchText(r);
        }
        // Framed by line breaks on both sides, so the whole written value must match, not just a
        // prefix.
        EXPECT_NE(text.find(std::string("\nBis=") + m.text + "\n"), std::string::npos) << text;
        // The same text read under three zones must give the same seconds, since the offset
        // written with the date fixes the moment.
        for (const char* zone : {"Europe/Berlin", "America/New_York", "UTC"}) {
            const TimeZone tz(zone);
            std::string error;
            const std::optional<myFFRecr> back = ParseSavedSearch(text, error);
            ASSERT_TRUE(back) << error;
            EXPECT_EQ(back->Date.To, m.seconds) << zone;
        }
    }
}

TEST(SavedSearch, AHandWrittenFileTakesDefaultsForWhatItLeavesOut)
{
    // Written the way a person might write it: comments before and inside the section, CR LF line
    // ends, blanks around '=', an empty Bis, Ordner given twice and no final line end.
    const std::string text = "\xEF\xBB\xBF# von Hand\r\n"
                             "\r\n"
                             "[Vorlix-Suche]\r\n"
                             "Version = 1\r\n"
                             "  # Ordner der Berichte\r\n"
                             "Ordner = /srv/berichte\r\n"
                             "Namensmuster = *.pdf\r\n"
                             "Versteckte = ja\r\n"
                             "Von = 2024-02-29T00:00:00Z\r\n"
                             "Bis =\r\n"
                             "Ordner=/srv/alt"; // no line end after the last line
    // Versteckte=ja matches the hidden box on, the empty Bis leaves the upper bound as in a fresh
    // record, and the two Ordner lines add up in file order.
    const myFFRecr expected = Criteria(true, [](myFFRecr& r) {
        r.Folders = {"/srv/berichte", "/srv/alt"};
        r.IncludeMasks = "*.pdf";
        // Z means UTC, so this is midnight UTC whatever zone is in force.
        r.Date.From = UtcSeconds(2024, 2, 29, 0, 0, 0);
    });
    std::string error;
    const std::optional<myFFRecr> back = ParseSavedSearch(text, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, expected);
}

TEST(SavedSearch, ABrokenFileIsRefusedWholeWithItsReason)
{
    struct Broken {
        const char* name;
        std::string text;
        std::string error;
    };
    // Both messages start alike; noVersion adds its reason when the section is there without any
    // Version line, even when Version appears under a later section.
    const std::string notASearch = "Die Datei ist keine gespeicherte Suche von Vorlix.";
    const std::string noVersion
        = "Die Datei ist keine gespeicherte Suche von Vorlix: Unter [Vorlix-Suche] fehlt die Zeile Version=1.";
    const Broken cases[] = {
        {"leer", "", notASearch},
        {"nur Kommentare", "# nichts\n\n", notASearch},
        {"ohne Version", "[Vorlix-Suche]\nText=a\n", noVersion},
        {"Version 0", "[Vorlix-Suche]\nVersion=0\nText=a\n", notASearch},
        {"Version keine Zahl", "[Vorlix-Suche]\nVersion=eins\n", notASearch},
        {"anderer Abschnitt", "[Desktop Entry]\nVersion=1\n", notASearch},
        {"Eintrag vor dem Abschnitt", "Text=a\n[Vorlix-Suche]\nVersion=1\n", notASearch},
        {"Version in einem zweiten Abschnitt", "[Vorlix-Suche]\n[Andere]\nVersion=1\n", noVersion},
        {"neuere Version", "[Vorlix-Suche]\nVersion=2\nNeuerSchlüssel=\xFF\n",
         "Die Suche wurde mit einer neueren Version von Vorlix gespeichert (Format 2; diese Version liest Format 1)."},
        {"kein UTF-8", File("Text=a\nOrdner=/tmp/caf\xE9\n"), "Die Datei ist nicht in UTF-8 geschrieben (Zeile 4)."},
        {"UTF-8 abgeschnitten", File("Text=\xC3"), "Die Datei ist nicht in UTF-8 geschrieben (Zeile 3)."},
        {"Ersatz als UTF-8 verkleidet", File("Text=\xED\xA0\x80\n"), "Die Datei ist nicht in UTF-8 geschrieben (Zeile 3)."},
        {"abgeschnittene Zeile", File("Text=a\nMindestgr"),
         "Zeile 4: unvollständige Zeile „Mindestgr“ (erwartet: Schlüssel=Wert)."},
        {"Zeile ohne Schlüssel", File("=/tmp\n"), "Zeile 3: unvollständige Zeile „=/tmp“ (erwartet: Schlüssel=Wert)."},
        {"abgeschnittenes Datum", File("Von=2026-03-0"),
         "Zeile 3: ungültiger Wert „2026-03-0“ für Von (erwartet: ein Datum wie 2026-03-01, Datum und Uhrzeit wie "
         "2026-03-01T00:00:00+01:00, oder leer)."},
        {"Zahl mit Einheit", File("Mindestgröße=12k\n"),
         "Zeile 3: ungültiger Wert „12k“ für Mindestgröße (erwartet: eine ganze Zahl von Byte ab 0)."},
        {"negative Zahl", File("Höchstgröße=-1\n"),
         "Zeile 3: ungültiger Wert „-1“ für Höchstgröße (erwartet: eine ganze Zahl von Byte ab 0)."},
        {"Zahl zu groß", File("Höchstgröße=9223372036854775808\n"),
         "Zeile 3: ungültiger Wert „9223372036854775808“ für Höchstgröße (erwartet: eine ganze Zahl von Byte ab 0)."},
        {"Zeitart", File("Zeitart=mzeit\n"),
         "Zeile 3: unbekannter Wert „mzeit“ für Zeitart (erlaubt: mtime, ctime, atime, btime)."},
        {"Schalter", File("Versteckte=vielleicht\n"),
         "Zeile 3: unbekannter Wert „vielleicht“ für Versteckte (erlaubt: ja, nein)."},
        {"Attribut", File("Attribute=ahx\n"), "Zeile 3: unbekannter Wert „ahx“ für Attribute (erlaubt: Buchstaben aus ahrstc)."},
        {"unbekannter Schlüssel", File("Ordnr=/tmp\n"), "Zeile 3: unbekannter Schlüssel „Ordnr“ (bekannt: Version, Namensmuster, Ausschlussmuster, Text, "
         "GroßKleinNamen, GroßKleinText, Dokumente, Mindestgröße, Höchstgröße, Attribute, Versteckte, Unterordner, "
         "Zeitart, Von, Bis, Ordner)."},
        {"doppelter Schlüssel", File("Text=a\n# dazwischen\nText=b\n"), "Zeile 5: Text steht schon in Zeile 3."},
        {"doppelte Version", File("Version=1\n"), "Zeile 3: Version steht schon in Zeile 2."},
        {"zweiter Abschnitt", File("Text=a\n[Fenster]\n"),
         "Zeile 4: unerwarteter Abschnitt „[Fenster]“ (eine gespeicherte Suche hat nur [Vorlix-Suche])."},
        {"Folge unbekannt", File("Ordner=C:\\Users\n"),
         "Zeile 3: unbekannte Folge „\\U“ (erlaubt: \\\\, \\n, \\r und \\x mit zwei Hexadezimalziffern)."},
        {"Folge zu kurz", File("Ordner=/a\\xF\n"),
         "Zeile 3: unbekannte Folge „\\xF“ (erlaubt: \\\\, \\n, \\r und \\x mit zwei Hexadezimalziffern)."},
        {"Rückstrich am Ende", File("Text=a\\\n"),
         "Zeile 3: ein \\ am Ende des Werts (ein \\ selbst wird \\\\ geschrieben)."},
        {"zu groß", File("Text=a\n" + std::string(kSavedSearchMaxSize, '#')),
         "Die Datei ist zu groß für eine gespeicherte Suche (mehr als 1 MiB)."},
    };
    // error starts empty for each case; the parse must return no record and set exactly the
    // expected message.
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(ParseSavedSearch(c.text, error));
        EXPECT_EQ(error, c.error);
    }
}

// A date alone, as --newer takes it, is a whole local day: Von from its first
// second, Bis to its last, as the window's date panel means its days; the days
// where the clock changes are 23 and 25 hours long.
TEST(SavedSearch, ADateWithoutTimeIsAWholeLocalDay)
{
    const TimeZone berlin("Europe/Berlin");
    // In Berlin, 1 March starts at 23:00 UTC the day before (+01:00) and 31 March ends at 21:59:59
    // UTC (+02:00); 29 March runs from 23:00 to 21:59:59 UTC, 23 hours, and 25 October from 22:00
    // to 22:59:59 UTC, 25 hours.
    const struct {
        const char* von;
        const char* bis;
        int64_t from, to;
    } cases[] = {
        {"2026-03-01", "2026-03-31", UtcSeconds(2026, 2, 28, 23, 0, 0), UtcSeconds(2026, 3, 31, 21, 59, 59)},
        {"29.3.2026", "29.03.2026", UtcSeconds(2026, 3, 28, 23, 0, 0), UtcSeconds(2026, 3, 29, 21, 59, 59)},
        {"2026-10-25", "2026-10-25", UtcSeconds(2026, 10, 24, 22, 0, 0), UtcSeconds(2026, 10, 25, 22, 59, 59)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.von);
        std::string error;
        // Von and Bis go into one file, so each case checks both bounds of a single parse.
        const std::optional<myFFRecr> r
            = ParseSavedSearch(File(std::string("Von=") + c.von + "\nBis=" + c.bis + "\n"), error);
        ASSERT_TRUE(r) << error;
        EXPECT_EQ(r->Date.From, c.from);
        EXPECT_EQ(r->Date.To, c.to);
        // Written back, the file names the same seconds with their offset.
        const std::optional<myFFRecr> again = ParseSavedSearch(SavedSearchText(*r), error);
        ASSERT_TRUE(again) << error;
        EXPECT_EQ(*again, *r);
    }
    // Refused: 29 February of a common year, 31 April, a T with no time after it, trailing junk,
    // and a day-first date without its year.
    for (const char* day : {"2026-02-29", "31.4.2026", "2026-03-01T", "2026-3-1x", "1.3."}) {
        std::string error;
        EXPECT_FALSE(ParseSavedSearch(File(std::string("Bis=") + day + "\n"), error)) << day;
        EXPECT_NE(error.find("ungültiger Wert"), std::string::npos) << error;
    }
}

TEST(SavedSearch, DatesThatAreNoDatesAreRefused)
{
    // Each breaks one rule: an impossible day or month, hour 24, minute or second 60, a blank or a
    // lower-case t in place of T, no zone, an offset without its colon or of 24 hours, a blank at
    // the end, a two-digit or signed year, '@' alone or followed by junk, or a word.
    for (const char* date : {"2026-02-29T00:00:00Z", "2026-13-01T00:00:00Z", "2026-04-31T00:00:00Z",
                             "2026-01-01T24:00:00Z", "2026-01-01T00:60:00Z", "2026-01-01T00:00:60Z",
                             "2026-01-01 00:00:00Z", "2026-01-01t00:00:00Z", "2026-01-01T00:00:00",
                             "2026-01-01T00:00:00+0100", "2026-01-01T00:00:00+01:00 ", "2026-01-01T00:00:00+24:00",
                             "26-01-01T00:00:00Z", "+2026-01-01T00:00:00Z", "@", "@12x", "gestern"}) {
        SCOPED_TRACE(date);
        std::string error;
        // The blank at the end comes from an escape, which the trim of the line keeps.
        std::string value = date;
        if (value.back() == ' ')
            value.replace(value.size() - 1, 1, "\\x20");
        // Placed in Von behind the header, so the failure must come from the date itself and be
        // reported as an invalid value.
        EXPECT_FALSE(ParseSavedSearch(File("Von=" + value + "\n"), error));
        EXPECT_NE(error.find("ungültiger Wert"), std::string::npos) << error;
    }
}

TEST(SavedSearch, FilesAreWrittenWholeAndReadWithTheirNameInEachMessage)
{
    TempDir d;
    // Captures d to put the temporary folder into the record.
    const myFFRecr criteria = Criteria(false, [&](myFFRecr& r) {
        r.FindString = "Rechnung";
        r.Folders = {d.path()};
    });
    const std::string path = d / "rechnungen.vorlix-suche";
    std::string error;
    ASSERT_TRUE(SaveSearchFile(path, criteria, error)) << error;
    // The file holds exactly the text SavedSearchText gives, nothing more.
    EXPECT_EQ(ReadWholeFile(path), SavedSearchText(criteria));
    // Replacing it leaves no temporary file beside it.
    ASSERT_TRUE(SaveSearchFile(path, criteria, error)) << error;
    EXPECT_EQ(vorlix::test::NamesIn(d.path()), std::set<std::string>{"rechnungen.vorlix-suche"});

    // Loading what was saved gives back the same record.
    const std::optional<myFFRecr> back = LoadSearchFile(path, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, criteria);

    const std::string broken = d.write("kaputt.vorlix-suche", File("Zeitart=gestern\n"));
    // One byte over the limit, so the load must refuse it on size.
    const std::string large = vorlix::test::WriteSparseFile(d / "gross.vorlix-suche", kSavedSearchMaxSize + 1);
    // A regular file, used below as a folder in a path so that the save must fail.
    const std::string blocker = d.write("datei", "x");
    struct Failure {
        std::string path;
        std::string error;
    };
    const Failure failures[] = {
        {broken, broken + ": Zeile 3: unbekannter Wert „gestern“ für Zeitart (erlaubt: mtime, ctime, atime, btime)."},
        {d / "fehlt.vorlix-suche", d / "fehlt.vorlix-suche: Die Datei gibt es nicht."},
        {d.path(), d.path() + ": Das ist keine gewöhnliche Datei."},
        {large, large + ": Die Datei ist zu groß für eine gespeicherte Suche (mehr als 1 MiB)."},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.path);
        EXPECT_FALSE(LoadSearchFile(f.path, error));
        EXPECT_EQ(error, f.error);
    }

    const std::string underFile = blocker + "/x.vorlix-suche";
    EXPECT_FALSE(SaveSearchFile(underFile, criteria, error));
    // The message names the path it tried and why the save failed.
    EXPECT_EQ(error, underFile + ": Die Suche konnte nicht gespeichert werden: ein Teil des Pfads ist kein Ordner.");
}
