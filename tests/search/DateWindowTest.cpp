// The date window over real files, through the serial and the parallel walk:
// bounds inclusive at whole seconds, local days that begin and end summer time,
// times far from now, and each of the four times of a file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <iostream>

#include "EnvVar.h"
#include "ScopedMount.h"
#include "TempDir.h"
#include "platform/LocalDate.h"
#include "search/Tmfs.h"

using namespace vorlix;
using namespace vorlix::test;

namespace {

// Sets the modification and access times of a file (UTIME_OMIT leaves one).
void setTimes(const std::string& path, struct timespec accessed, struct timespec modified)
{
    const struct timespec times[2] = {accessed, modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

constexpr struct timespec kOmit = {0, UTIME_OMIT};

struct timespec at(int64_t seconds, long nanoseconds = 0) { return {static_cast<time_t>(seconds), nanoseconds}; }

int64_t startOf(int y, int m, int d) { return *StartOfLocalDay(y, m, d); }
int64_t endOf(int y, int m, int d) { return *EndOfLocalDay(y, m, d); }

bool keepsBirthTimes(const std::string& path)
{
    struct statx st;
    return ::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &st) == 0 && (st.stx_mask & STATX_BTIME) != 0;
}

// What a search of one folder gives: the names of the hits, sorted, and each item
// not searched as "name: reason".
struct Outcome {
    std::vector<std::string> hits;
    std::vector<std::string> skipped;
};

Outcome Search(const std::string& folder, const DateWindow& window, int threads)
{
    myFFRecr criteria;
    criteria.Date = window;
    criteria.Folders = {folder};
    Tmfs store;
    store.Threads = threads;
    store.RunSearch(criteria);
    Outcome o;
    for (int i = 0; i < store.Count(); ++i)
        o.hits.emplace_back(store.Item(i).FileName());
    std::sort(o.hits.begin(), o.hits.end());
    for (const SkippedItem& item : store.Skipped().Items())
        o.skipped.push_back(item.path.substr(folder.size() + 1) + ": " + std::string(SkipReasonText(item.reason)));
    std::sort(o.skipped.begin(), o.skipped.end());
    return o;
}

// Every case runs with the serial walk and with the parallel one.
class DateWindowWalk : public ::testing::TestWithParam<int> {};

} // namespace

INSTANTIATE_TEST_SUITE_P(Walkers, DateWindowWalk, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "Threads"; });

TEST_P(DateWindowWalk, ModifiedTimesAtTheBoundsOfLocalDays)
{
    TimeZone tz("Europe/Berlin");
    TempDir d;
    const struct {
        const char* name;
        struct timespec modified;
    } files[] = {
        {"1-3-letzte", at(endOf(2026, 3, 1), 999'999'999)}, // 23:59:59.999999999
        {"2-3-erste", at(startOf(2026, 3, 2))},
        {"29-3-erste", at(startOf(2026, 3, 29))},           // 23 hours: summer time begins
        {"29-3-letzte", at(endOf(2026, 3, 29))},
        {"25-10-erste", at(startOf(2026, 10, 25))},         // 25 hours: it ends
        {"25-10-letzte", at(endOf(2026, 10, 25), 500'000'000)},
        {"vor-1970", at(-1, 500'000'000)},                  // half a second before 1970: its second is -1
        {"1970", at(0)},
        {"2100", at(startOf(2100, 1, 1))},
    };
    for (const auto& f : files)
        setTimes(d.write(f.name, "x"), kOmit, f.modified);

    const auto day = [](int y, int m, int dd) {
        return DateWindow{DateKind::Modified, startOf(y, m, dd), endOf(y, m, dd)};
    };
    const struct {
        const char* what;
        DateWindow window;
        std::vector<std::string> hits;
    } cases[] = {
        {"off", {}, {"1-3-letzte", "1970", "2-3-erste", "2100", "25-10-erste", "25-10-letzte", "29-3-erste",
                     "29-3-letzte", "vor-1970"}},
        {"1 March", day(2026, 3, 1), {"1-3-letzte"}},
        {"2 March", day(2026, 3, 2), {"2-3-erste"}},
        {"28 March", day(2026, 3, 28), {}},
        {"29 March", day(2026, 3, 29), {"29-3-erste", "29-3-letzte"}},
        {"30 March", day(2026, 3, 30), {}},
        {"24 October", day(2026, 10, 24), {}},
        {"25 October", day(2026, 10, 25), {"25-10-erste", "25-10-letzte"}},
        {"26 October", day(2026, 10, 26), {}},
        {"one second, both bounds on it", {DateKind::Modified, startOf(2026, 3, 2), startOf(2026, 3, 2)},
         {"2-3-erste"}},
        {"the second before", {DateKind::Modified, startOf(2026, 3, 2) - 1, startOf(2026, 3, 2) - 1}, {"1-3-letzte"}},
        {"up to the last second of 1969", {DateKind::Modified, std::nullopt, -1}, {"vor-1970"}},
        {"the first second of 1970", {DateKind::Modified, 0, 0}, {"1970"}},
        {"from 2100 on", {DateKind::Modified, startOf(2100, 1, 1), std::nullopt}, {"2100"}},
        {"to the end of 2099", {DateKind::Modified, startOf(2026, 10, 25), endOf(2099, 12, 31)},
         {"25-10-erste", "25-10-letzte"}},
        {"the wrong way round: empty", {DateKind::Modified, startOf(2026, 3, 2), endOf(2026, 3, 1)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = Search(d.path(), c.window, GetParam());
        EXPECT_EQ(o.hits, c.hits);
        EXPECT_TRUE(o.skipped.empty());
    }
}

TEST_P(DateWindowWalk, EachTimeOfAFile)
{
    const int64_t before = NowSeconds();
    TempDir d;
    // Read in 2001, written in 2010; both changed just now, and born now.
    setTimes(d.write("gelesen", "x"), at(978'307'200), at(1'262'304'000));
    setTimes(d.write("geschrieben", "x"), at(1'262'304'000), at(978'307'200));
    const int64_t year2001 = 978'307'200, year2002 = 1'009'843'200;
    // The clock of the file system may lag a tick behind the one read above.
    const int64_t recently = before - 2;

    const struct {
        DateWindow window;
        std::vector<std::string> hits;
    } cases[] = {
        {{DateKind::Modified, year2001, year2002}, {"geschrieben"}},
        {{DateKind::Accessed, year2001, year2002}, {"gelesen"}},
        {{DateKind::StatusChanged, recently, std::nullopt}, {"gelesen", "geschrieben"}},
        {{DateKind::StatusChanged, std::nullopt, year2002}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.window.Which));
        const Outcome o = Search(d.path(), c.window, GetParam());
        EXPECT_EQ(o.hits, c.hits);
        EXPECT_TRUE(o.skipped.empty());
    }

    // The birth where the file system keeps one; where it does not, the file is
    // named as not searched. A ramfs keeps none.
    TempDir e;
    const ScopedMount ramfs(e.path(), "ramfs", "ramfs", 0, nullptr);
    std::vector<std::pair<std::string, std::vector<std::string>>> folders = {{d.path(), {"gelesen", "geschrieben"}}};
    if (ramfs.Mounted()) {
        e.write("neu", "x");
        folders.push_back({e.path(), {"neu"}});
    } else {
        std::cout << "no ramfs here (" << ramfs.Why() << "): only the test folder's file system is tried\n";
    }
    for (const auto& [folder, names] : folders) {
        SCOPED_TRACE(folder);
        const Outcome born = Search(folder, {DateKind::Created, recently, std::nullopt}, GetParam());
        const Outcome none = Search(folder, {DateKind::Created, std::nullopt, year2002}, GetParam());
        if (keepsBirthTimes(folder + "/" + names[0])) {
            EXPECT_EQ(born.hits, names);
            EXPECT_TRUE(born.skipped.empty());
            EXPECT_TRUE(none.hits.empty());
        } else {
            std::vector<std::string> notSearched;
            for (const std::string& n : names)
                notSearched.push_back(n + ": kein Erstellungsdatum im Dateisystem");
            for (const Outcome& o : {born, none}) {
                EXPECT_TRUE(o.hits.empty());
                EXPECT_EQ(o.skipped, notSearched);
            }
        }
    }
}
