#include <gtest/gtest.h>

#include "TempDir.h"
#include "search/ResultText.h"
#include "search/SearchSummary.h"
#include "search/Tmfs.h"

using namespace vorlix;
using vorlix::test::TempDir;

TEST(ResultText, ColumnTextsAreBuiltOnceAndKept)
{
    TempDir d;
    d.write("unter/datei.bin", std::string(1536, 'x'));
    Tmfs store;
    myFFRecr rec;
    rec.Folders = {d.path()};
    store.RunSearch(rec);
    ASSERT_EQ(store.Count(), 1);
    TFileObject& hit = store.Item(0);
    std::string scratch;
    EXPECT_EQ(ColumnText(store, hit, 0, scratch), "datei.bin");
    EXPECT_EQ(ColumnText(store, hit, 1, scratch), d / "unter");
    EXPECT_EQ(ColumnText(store, hit, 2, scratch), hit.DateText.View());
    EXPECT_EQ(ColumnText(store, hit, 3, scratch), "1.536");
    EXPECT_EQ(hit.SizeText.View(), "1.536");
    EXPECT_EQ(ColumnText(store, hit, 4, scratch), "a-----  ");

    TFileObject empty;
    EXPECT_EQ(ColumnText(store, empty, 3, scratch), "0");
    const struct {
        uint32_t bits;
        const char* text;
    } attrs[] = {{faArchive | faReadOnly, "a-r---  "},
                 {0, "------  "},
                 {faDirectory | 0x4000, "------  "},
                 {faArchive | faHidden | faReadOnly | faSystem | faTemporary | faCompressed, "ahrstc  "}};
    for (const auto& a : attrs) {
        SetAttributeText(empty, a.bits);
        EXPECT_EQ(empty.AttrText.View(), a.text);
        EXPECT_EQ(empty.FileAttributes, a.bits);
    }
    EXPECT_EQ(StripTrailingBackslash("/"), "/");
    EXPECT_EQ(StripTrailingBackslash("/home/daten/"), "/home/daten");
    EXPECT_EQ(StripTrailingBackslash("/home"), "/home");
}

TEST(SearchSummary, GroupedTotalsAndTheTime)
{
    EXPECT_EQ(SearchSummary(1234, 1234567, "0,046"), "1.234 Ordner und 1.234.567 Dateien.  Suchzeit: 0,046 s");
    EXPECT_EQ(SearchSummary(1, 0, "1,23E003"), "1 Ordner und 0 Dateien.  Suchzeit: 1,23E003 s");
}
