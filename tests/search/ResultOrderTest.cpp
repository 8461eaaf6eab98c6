#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "TempDir.h"
#include "search/ResultOrder.h"
#include "search/Tmfs.h"

using namespace vorlix;
using vorlix::test::TempDir;

namespace {

// A store over a small tree whose hits differ in every column.
struct Fixture {
    TempDir d;
    Tmfs store;

    Fixture()
    {
        ::setenv("LC_ALL", "de_DE.UTF-8", 1);
        setFile("b/Zebra.txt", 300, 1500000000);
        setFile("a/äpfel.txt", 10, 1600000000);
        setFile("a/Birne.txt", 2000, 0);
        setFile("c/apfel.txt", 0, 1400000000);
        myFFRecr rec;
        rec.Folders = {d.path()};
        store.RunSearch(rec);
        ::unsetenv("LC_ALL");
    }
    void setFile(const std::string& rel, size_t size, time_t mtime)
    {
        const std::string p = d.write(rel, std::string(size, 'x'));
        struct timespec t[2] = {{0, UTIME_OMIT}, {mtime, 0}};
        ::utimensat(AT_FDCWD, p.c_str(), t, 0);
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < store.Count(); ++i)
            out.emplace_back(store.Item(i).FileName());
        return out;
    }
};

} // namespace

TEST(ResultOrder, SortsEveryColumnBothWays)
{
    Fixture f;
    ASSERT_EQ(f.store.Count(), 4);
    using V = std::vector<std::string>;

    f.store.SortByColumn(0, true);
    EXPECT_EQ(f.names(), (V{"apfel.txt", "äpfel.txt", "Birne.txt", "Zebra.txt"}));
    f.store.SortByColumn(0, false);
    EXPECT_EQ(f.names(), (V{"Zebra.txt", "Birne.txt", "äpfel.txt", "apfel.txt"}));

    f.store.SortByColumn(3, true);
    EXPECT_EQ(f.names(), (V{"apfel.txt", "äpfel.txt", "Zebra.txt", "Birne.txt"}));
    f.store.SortByColumn(3, false);
    EXPECT_EQ(f.names(), (V{"Birne.txt", "Zebra.txt", "äpfel.txt", "apfel.txt"}));

    // No usable date comes first ascending and last descending.
    f.store.SortByColumn(2, true);
    EXPECT_EQ(f.names(), (V{"Birne.txt", "apfel.txt", "Zebra.txt", "äpfel.txt"}));
    f.store.SortByColumn(2, false);
    EXPECT_EQ(f.names(), (V{"äpfel.txt", "Zebra.txt", "apfel.txt", "Birne.txt"}));

    // By folder: hits of one folder stay together, groups in walk order or reversed.
    for (bool asc : {true, false}) {
        f.store.SortByColumn(1, asc);
        std::vector<int> groups;
        for (int i = 0; i < f.store.Count(); ++i)
            if (groups.empty() || groups.back() != f.store.Item(i).FolderIndex)
                groups.push_back(f.store.Item(i).FolderIndex);
        EXPECT_EQ(groups.size(), 3u);
        EXPECT_TRUE(asc ? std::is_sorted(groups.begin(), groups.end())
                        : std::is_sorted(groups.rbegin(), groups.rend()));
    }
}

TEST(ResultOrder, ComparatorsFollowTheDirection)
{
    TFileObject a, b;
    a.FileSize = 1;
    b.FileSize = 2;
    a.FileAttributes = faArchive;
    b.FileAttributes = faArchive | faHidden;
    a.NameData = "a.txt";
    a.NameLength = 5;
    b.NameData = "A.TXT";
    b.NameLength = 5;
    SortAscending = true;
    EXPECT_LT(CompareBySize(a, b), 0);
    EXPECT_LT(CompareByAttributes(a, b), 0);
    EXPECT_EQ(CompareByName(a, b), 0);
    EXPECT_EQ(CompareByDate(a, b), 0);
    a.FileDate = 45000.5;
    b.FileDate = 45001.0;
    EXPECT_LT(CompareByDate(a, b), 0);
    SortAscending = false;
    EXPECT_GT(CompareBySize(a, b), 0);
    EXPECT_GT(CompareByDate(a, b), 0);
    EXPECT_GT(CompareByAttributes(a, b), 0);
    SortAscending = true;
}

TEST(ResultOrder, ColumnTextsAreBuiltOnceAndKept)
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
