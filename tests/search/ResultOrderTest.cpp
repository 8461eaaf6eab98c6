/*
 * Checks that the search store sorts its hits by every column in both directions, and that the
 * free comparators agree with the order the store makes. Fixture sets LC_ALL and writes four files
 * into three folders of a temporary tree, so that names, folders, sizes, times and modes all
 * differ. It then runs one search over that tree, and the tests sort the store and read it back
 * through Count and Item.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

#include "EnvVar.h"
#include "TempDir.h"
#include "platform/Collation.h"
#include "search/ResultOrder.h"
#include "search/Tmfs.h"

using namespace vorlix;
using vorlix::test::EnvVar;
using vorlix::test::TempDir;

namespace {

// A store over a small tree whose hits differ in every column, made and sorted
// under the given locale.
struct Fixture {
    // Declared first, so LC_ALL is already set when the constructor runs its search.
    EnvVar locale;
    TempDir d;
    Tmfs store;

    explicit Fixture(const char* localeName = "de_DE.UTF-8")
        : locale("LC_ALL", localeName)
    {
        // Birne.txt alone gets mtime 0 and mode 0444, which makes it the hit with no usable date
        // and the only read-only one.
        setFile("b/Zebra.txt", 300, 1500000000);
        setFile("a/äpfel.txt", 10, 1600000000);
        ::chmod(setFile("a/Birne.txt", 2000, 0).c_str(), 0444);
        setFile("c/apfel.txt", 0, 1400000000);
        myFFRecr rec;
        rec.Folders = {d.path()};
        store.RunSearch(rec);
    }
    std::string setFile(const std::string& rel, size_t size, time_t mtime)
    {
        const std::string p = d.write(rel, std::string(size, 'x'));
        // UTIME_OMIT leaves the access time alone; the modification time becomes mtime whole
        // seconds.
        struct timespec t[2] = {{0, UTIME_OMIT}, {mtime, 0}};
        ::utimensat(AT_FDCWD, p.c_str(), t, 0);
        return p;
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

    // Column 0 is the name: German collation ignores case and puts äpfel right after apfel.
    f.store.SortByColumn(0, true);
    EXPECT_EQ(f.names(), (V{"apfel.txt", "äpfel.txt", "Birne.txt", "Zebra.txt"}));
    f.store.SortByColumn(0, false);
    EXPECT_EQ(f.names(), (V{"Zebra.txt", "Birne.txt", "äpfel.txt", "apfel.txt"}));
    // The store takes the locale in force when it sorts: Swedish puts ä after z.
    Fixture swedish("sv_SE.UTF-8");
    // swedish lives to the end of the test, so its LC_ALL stays set during f's later sorts by
    // size, date and folder.
    swedish.store.SortByColumn(0, true);
    EXPECT_EQ(swedish.names(), (V{"apfel.txt", "Birne.txt", "Zebra.txt", "äpfel.txt"}));

    // Sizes are 0, 10, 300 and 2000 bytes.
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
        // One entry per run of equal FolderIndex values; three runs for three folders mean no
        // folder's hits were split.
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
    const Collation collation;
    EXPECT_LT(CompareBySize(a, b, true), 0);
    EXPECT_LT(CompareByAttributes(a, b, true), 0);
    // Names differing only in case compare equal under the default collation.
    EXPECT_EQ(CompareByName(a, b, true, collation), 0);
    EXPECT_EQ(CompareByDate(a, b, true), 0);
    a.FileDate = UnixToFileTime(1600000000, 0);
    b.FileDate = UnixToFileTime(1600086400, 0);
    EXPECT_LT(CompareByDate(a, b, true), 0);
    EXPECT_GT(CompareBySize(a, b, false), 0);
    EXPECT_GT(CompareByDate(a, b, false), 0);
    EXPECT_GT(CompareByAttributes(a, b, false), 0);
}

TEST(ResultOrder, ComparatorsAgreeWithSortByColumn)
{
    Fixture f;
    const Collation collation; // under the fixture's locale, as the store's
    using Compare = std::function<int(const TFileObject&, const TFileObject&, bool)>;
    // Indexed by column: 0 name, 1 folder, 2 date, 3 size, 4 attributes; the lambda binds the
    // collation so the name comparator fits the shared signature.
    const Compare compare[] = {
        [&](const TFileObject& a, const TFileObject& b, bool asc) { return CompareByName(a, b, asc, collation); },
        CompareByFolder, CompareByDate, CompareBySize, CompareByAttributes};
    for (int column = 0; column < 5; ++column) {
        for (bool asc : {true, false}) {
            f.store.SortByColumn(column, asc);
            int before = 0;
            for (int i = 0; i < f.store.Count(); ++i) {
                for (int j = i + 1; j < f.store.Count(); ++j) {
                    const int c = compare[column](f.store.Item(i), f.store.Item(j), asc);
                    const int back = compare[column](f.store.Item(j), f.store.Item(i), asc);
                    EXPECT_LE(c, 0) << "column " << column << (asc ? " up" : " down") << ", rows " << i << ", " << j;
                    EXPECT_EQ(c < 0, back > 0) << "column " << column << ", rows " << i << ", " << j;
                    // Counts strict pairs, so a comparator that calls every pair equal, which
                    // passes both checks above, still fails below.
                    before += c < 0;
                }
            }
            EXPECT_GT(before, 0) << "column " << column << ": the comparator tells no hits apart";
        }
    }
}
