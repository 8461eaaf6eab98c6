#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "EnvVar.h"
#include "TempDir.h"
#include "search/ContentTest.h"
#include "search/ResultColumns.h"
#include "search/ResultText.h"
#include "search/SearchSummary.h"
#include "search/Tmfs.h"

using namespace vorlix;
using vorlix::test::EnvVar;
using vorlix::test::TempDir;

TEST(ResultText, ColumnTexts)
{
    TempDir d;
    d.write("unter/datei.bin", std::string(1536, 'x'));
    const std::string when = d / "unter/datei.bin";
    struct timespec times[2] = {{0, UTIME_OMIT}, {1614834367, 0}}; // 2021-03-04 05:06:07 UTC
    ASSERT_EQ(::utimensat(AT_FDCWD, when.c_str(), times, 0), 0);
    Tmfs store;
    myFFRecr rec;
    rec.Folders = {d.path()};
    vorlix::test::TimeZone utc("UTC"); // dates are shown in the zone in force
    store.RunSearch(rec);
    ASSERT_EQ(store.Count(), 1);
    std::string scratch;
    EXPECT_EQ(ColumnText(store, 0, 0, scratch), "datei.bin");
    EXPECT_EQ(ColumnText(store, 0, 1, scratch), d / "unter");
    EXPECT_EQ(ColumnText(store, 0, 2, scratch), "04.03.2021 05:06");
    EXPECT_EQ(ColumnText(store, 0, 3, scratch), "1.536");
    EXPECT_EQ(ColumnText(store, 0, 4, scratch), "a-----  ");
    EXPECT_EQ(ColumnText(store, 1, 3, scratch), "");

    const struct {
        uint32_t bits;
        const char* text;
    } attrs[] = {{faArchive | faReadOnly, "a-r---  "},
                 {0, "------  "},
                 {faDirectory | 0x4000, "------  "},
                 {faArchive | faHidden | faReadOnly | faSystem | faTemporary | faCompressed, "ahrstc  "}};
    for (const auto& a : attrs) {
        char text[8];
        EXPECT_EQ(AttributeText(a.bits, text), a.text);
    }
    EXPECT_EQ(StripTrailingBackslash("/"), "/");
    EXPECT_EQ(StripTrailingBackslash("/home/daten/"), "/home/daten");
    EXPECT_EQ(StripTrailingBackslash("/home"), "/home");
}

TEST(SearchSummary, GroupedTotalsAndTheTime)
{
    EXPECT_EQ(SearchSummary(1234, 1234567, "0,046"), "1.234 Ordner und 1.234.567 Dateien durchsucht.  Suchzeit: 0,046 s");
    EXPECT_EQ(SearchSummary(1, 0, "1,23E003"), "1 Ordner und 0 Dateien durchsucht.  Suchzeit: 1,23E003 s");
    // After a search within the hits of the last one.
    EXPECT_EQ(RefineSummary(1234567, "0,046"), "In 1.234.567 Treffern gesucht.  Suchzeit: 0,046 s");
    EXPECT_EQ(RefineSummary(1, "0,002", 1), "In 1 Treffer gesucht, 1 nicht durchsucht.  Suchzeit: 0,002 s");
}

namespace {

struct MadeHit {
    const char* name;
    uint32_t line;   // 0: no place
    int64_t offset;
    const char* text;
    uint16_t textStart = 1; // of the match, 4 bytes long
    const char* where = nullptr; // in the text of a document: its member or page
};

// A store filled through the walker's event, each hit with the place given.
void fill(Tmfs& store, const std::vector<MadeHit>& hits)
{
    FindData dot;
    dot.SetName(".");
    store.WalkerAddPath(nullptr, "/daten/", dot);
    FindData fd;
    for (const MadeHit& h : hits) {
        fd.SetName(h.name);
        fd.SetStat(faArchive, 0, 10, true);
        MatchPlace place;
        place.offset = h.line == 0 ? -1 : h.offset;
        place.length = 4;
        place.line = h.line;
        place.text = h.text;
        place.textStart = h.textStart;
        place.textLength = 4;
        place.inDocument = h.where != nullptr;
        place.where = h.where ? h.where : "";
        store.WalkerAddFile(nullptr, fd, h.line == 0 ? nullptr : &place);
    }
}

std::vector<std::string> placeColumn(Tmfs& store)
{
    std::vector<std::string> out;
    std::string scratch;
    for (int i = 0; i < store.Count(); ++i)
        out.emplace_back(std::string(store.Item(i).FileName()) + "|"
                         + std::string(ColumnText(store, i, kPlaceColumn, scratch)));
    return out;
}

} // namespace

// Inside an archive or a PDF the column names the member or the page first.
TEST(ResultText, PlaceInADocumentNamesItsMemberOrPage)
{
    Tmfs store;
    fill(store, {{"ordner.zip", 3, 10, "Der Wort", 4, "ordner/notiz.txt"},
                 {"bericht.pdf", 2, 0, "Wort", 0, "Seite 2"},
                 {"brief.docx", 5, 7, "ein Wort", 4, ""}});
    EXPECT_EQ(placeColumn(store), (std::vector<std::string>{"ordner.zip|ordner/notiz.txt: 3: Der Wort",
                                                            "bericht.pdf|Seite 2: 2: Wort", "brief.docx|5: ein Wort"}));
    for (int i = 0; i < store.Count(); ++i)
        EXPECT_TRUE(store.PlaceOf(i)->inDocument) << i;
}

TEST(ResultText, PlaceColumnCutsBeforeTheMatchAtAWordOrAWholeCharacter)
{
    Tmfs store;
    fill(store, {// 24 bytes before the match begin right after the "f" of "fünfte".
                 {"wort.txt", 5, 100, "Die fünfte Zeile, mit einer Pflaume", 29},
                 // One word without a blank: the cut lands on a combining mark
                 // (U+0308, of the u before it) and goes on to the next letter.
                 {"marke.txt", 6, 200, "AAAAAu\u0308BBBBBBBBBBBBBBBBBBBBBBWort", 30},
                 // Exactly 24 bytes before the match: nothing to cut.
                 {"kurz.txt", 7, 300, "Die fünfte Zeile, mit Wort", 23}});
    EXPECT_EQ(placeColumn(store), (std::vector<std::string>{"wort.txt|5: \u2026Zeile, mit einer Pflaume",
                                                            "marke.txt|6: \u2026BBBBBBBBBBBBBBBBBBBBBBWort",
                                                            "kurz.txt|7: Die fünfte Zeile, mit Wort"}));
}

TEST(ResultText, PlaceColumnSortsByLineOffsetNameAndStaysWithItsHit)
{
    EnvVar locale("LC_ALL", "de_DE.UTF-8");
    Tmfs store;
    fill(store, {{"b.txt", 12, 300, "[Wort] am Ende"},
                 {"ohne.txt", 0, 0, ""},
                 {"a.txt", 3, 40, "ein Wort"},
                 {"c.txt", 12, 300, "noch ein Wort"},
                 {"d.txt", 12, 120, "Wort\u241B"},
                 // Of a long line the column keeps the match ("ort") and at most 24 bytes
                 // before it, from the first word that begins there: "über" is cut
                 // whole, not split, nor shown without its first letter.
                 {"e.txt", 40, 9000, "Ein Satz über Größen, vor dem Wort", 34}});
    using V = std::vector<std::string>;
    EXPECT_EQ(placeColumn(store), (V{"b.txt|12: [Wort] am Ende", "ohne.txt|", "a.txt|3: ein Wort",
                                     "c.txt|12: noch ein Wort", "d.txt|12: Wort\u241B",
                                     "e.txt|40: \u2026Größen, vor dem Wort"}));
    const HitPlace* p = store.PlaceOf(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->offset, 300);
    EXPECT_EQ(p->length, 4);
    EXPECT_EQ(p->Text().substr(p->textStart, p->matchLength), "Wort");
    EXPECT_EQ(store.PlaceOf(1), nullptr);

    // Line, then offset, then name; no place first.
    store.SortByColumn(kPlaceColumn, true);
    EXPECT_EQ(placeColumn(store), (V{"ohne.txt|", "a.txt|3: ein Wort", "d.txt|12: Wort\u241B",
                                     "b.txt|12: [Wort] am Ende", "c.txt|12: noch ein Wort",
                                     "e.txt|40: \u2026Größen, vor dem Wort"}));
    store.SortByColumn(kPlaceColumn, false);
    EXPECT_EQ(placeColumn(store), (V{"e.txt|40: \u2026Größen, vor dem Wort", "c.txt|12: noch ein Wort",
                                     "b.txt|12: [Wort] am Ende", "d.txt|12: Wort\u241B", "a.txt|3: ein Wort",
                                     "ohne.txt|"}));

    // Another sort and a deletion move each place with its hit.
    store.SortByColumn(0, true);
    store.DeleteItems({0, 2});
    EXPECT_EQ(placeColumn(store), (V{"b.txt|12: [Wort] am Ende", "d.txt|12: Wort\u241B",
                                     "e.txt|40: \u2026Größen, vor dem Wort", "ohne.txt|"}));
}
