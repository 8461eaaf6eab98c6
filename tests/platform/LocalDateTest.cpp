// Local dates of the console and the window: what is a date, which instant it
// names in the process's time zone, and spans back from now by the calendar.
#include <gtest/gtest.h>

#include <ctime>

#include "EnvVar.h"
#include "platform/LocalDate.h"

using namespace vorlix;
using vorlix::test::TimeZone;
using vorlix::test::UtcSeconds;

TEST(LocalDate, ParsesIsoAndGermanDatesAndNothingElse)
{
    const struct {
        const char* text;
        LocalDateTime when;
    } good[] = {
        {"2026-03-01", {2026, 3, 1}},
        {"2026-03-01T14:30", {2026, 3, 1, 14, 30, 0}},
        {"2026-03-01T14:30:15", {2026, 3, 1, 14, 30, 15}},
        {"2026-03-01 07:05", {2026, 3, 1, 7, 5, 0}},
        {"1.3.2026", {2026, 3, 1}},
        {"01.03.2026", {2026, 3, 1}},
        {"1.3.2026 14:30", {2026, 3, 1, 14, 30, 0}},
        {"31.12.1969 23:59:59", {1969, 12, 31, 23, 59, 59}},
        {"29.02.2024", {2024, 2, 29}},
        {"2100-01-01", {2100, 1, 1}},
    };
    for (const auto& c : good) {
        const auto parsed = ParseLocalDate(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(*parsed, c.when) << c.text;
    }
    for (const char* bad : {"31.2.2026", "29.02.2025", "2026-13-01", "2026-00-10", "0.1.2026", "2026-03-01x",
                            "1.3.2026 ", "1.3.26", "2026-3-1", "20260-03-01", "2026-03-01T", "2026-03-01T24:00",
                            "2026-03-01T14:60", "2026-03-01T14:30:60", "2026-03-01T1430", "1.3.2026T14:30",
                            "0000-01-01", " 1.3.2026", "", "heute", "+2026-03-01", "2026/03/01"})
        EXPECT_FALSE(ParseLocalDate(bad)) << bad;
}

TEST(LocalDate, DaysAroundTheChangesOfSummerTime)
{
    TimeZone tz("Europe/Berlin");
    const struct {
        int y, mo, d;
        int64_t start;  // the day's first second
        int64_t length; // in seconds
    } days[] = {
        {2026, 3, 1, UtcSeconds(2026, 2, 28, 23), 24 * 3600},
        {2026, 3, 29, UtcSeconds(2026, 3, 28, 23), 23 * 3600},  // summer time begins
        {2026, 10, 25, UtcSeconds(2026, 10, 24, 22), 25 * 3600}, // and ends
        {2026, 12, 31, UtcSeconds(2026, 12, 30, 23), 24 * 3600},  // the year's last: the next day is in another year
        {1970, 1, 1, UtcSeconds(1969, 12, 31, 23), 24 * 3600},
    };
    for (const auto& c : days) {
        SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.mo) + "-" + std::to_string(c.d));
        EXPECT_EQ(StartOfLocalDay(c.y, c.mo, c.d), c.start);
        EXPECT_EQ(EndOfLocalDay(c.y, c.mo, c.d), c.start + c.length - 1);
        const auto first = LocalDateTimeOf(c.start), last = LocalDateTimeOf(c.start + c.length - 1);
        ASSERT_TRUE(first && last);
        EXPECT_EQ(*first, (LocalDateTime{c.y, c.mo, c.d, 0, 0, 0}));
        EXPECT_EQ(*last, (LocalDateTime{c.y, c.mo, c.d, 23, 59, 59}));
        const auto before = LocalDateTimeOf(c.start - 1);
        ASSERT_TRUE(before);
        EXPECT_NE(before->day, c.d);
    }
    EXPECT_FALSE(StartOfLocalDay(2026, 2, 29));
    EXPECT_FALSE(EndOfLocalDay(2026, 13, 1));

    // 02:30 never shows on 29 March: the clock went on at 03:00. It shows twice on
    // 25 October: the first time counts.
    EXPECT_EQ(LocalDateTimeToSeconds({2026, 3, 29, 2, 30, 0}), UtcSeconds(2026, 3, 29, 1));
    EXPECT_EQ(LocalDateTimeToSeconds({2026, 3, 29, 3, 0, 0}), UtcSeconds(2026, 3, 29, 1));
    EXPECT_EQ(LocalDateTimeToSeconds({2026, 3, 29, 1, 59, 59}), UtcSeconds(2026, 3, 29, 0, 59, 59));
    EXPECT_EQ(LocalDateTimeToSeconds({2026, 10, 25, 2, 30, 0}), UtcSeconds(2026, 10, 25, 0, 30));
    EXPECT_EQ(LocalDateTimeToSeconds({2026, 10, 25, 3, 0, 0}), UtcSeconds(2026, 10, 25, 2));
}

TEST(LocalDate, ADayWhoseMidnightTheClockSkippedStartsWhenTheClockGoesOn)
{
    // São Paulo began summer time at midnight on 4 November 2018: 00:00 was 01:00.
    TimeZone tz("America/Sao_Paulo");
    const auto start = StartOfLocalDay(2018, 11, 4);
    ASSERT_TRUE(start);
    EXPECT_EQ(*start, UtcSeconds(2018, 11, 4, 3));
    EXPECT_EQ(LocalDateTimeOf(*start), (LocalDateTime{2018, 11, 4, 1, 0, 0}));
    EXPECT_EQ(EndOfLocalDay(2018, 11, 3), *start - 1);
    EXPECT_EQ(LocalDateTimeOf(*start - 1), (LocalDateTime{2018, 11, 3, 23, 59, 59}));
}

TEST(LocalDate, DurationsAreACountAndOneUnit)
{
    const struct {
        const char* text;
        int64_t count;
        DurationUnit unit;
    } good[] = {
        {"12h", 12, DurationUnit::Hours}, {"3d", 3, DurationUnit::Days},   {"2w", 2, DurationUnit::Weeks},
        {"6m", 6, DurationUnit::Months},  {"1y", 1, DurationUnit::Years},  {"0010d", 10, DurationUnit::Days},
    };
    for (const auto& c : good) {
        const auto d = ParseDuration(c.text);
        ASSERT_TRUE(d) << c.text;
        EXPECT_EQ(d->count, c.count) << c.text;
        EXPECT_EQ(d->unit, c.unit) << c.text;
    }
    for (const char* bad : {"0d", "-3d", "+3d", "3", "d", "3D", "3x", "3 d", "3dd", "1.5d", "", "99999999999999999999h"})
        EXPECT_FALSE(ParseDuration(bad)) << bad;
}

TEST(LocalDate, SpansBackFromNowByTheLocalCalendar)
{
    TimeZone tz("Europe/Berlin");
    const struct {
        const char* span;
        LocalDateTime now;
        std::optional<int64_t> before;
    } cases[] = {
        // A day back over the change to summer time is 23 hours, 24 hours are 24.
        {"1d", {2026, 3, 29, 12, 0, 0}, UtcSeconds(2026, 3, 28, 11)},
        {"24h", {2026, 3, 29, 12, 0, 0}, UtcSeconds(2026, 3, 28, 10)},
        {"2w", {2026, 3, 30, 12, 0, 0}, UtcSeconds(2026, 3, 16, 11)},
        {"3d", {2026, 3, 2, 8, 0, 0}, UtcSeconds(2026, 2, 27, 7)},
        // 02:30 of the day before does not exist: the clock's next time.
        {"1d", {2026, 3, 30, 2, 30, 0}, UtcSeconds(2026, 3, 29, 1)},
        // No 31 February: its month's last day.
        {"1m", {2026, 3, 31, 10, 0, 0}, UtcSeconds(2026, 2, 28, 9)},
        {"6m", {2026, 3, 31, 10, 0, 0}, UtcSeconds(2025, 9, 30, 8)},
        {"14m", {2026, 3, 15, 10, 0, 0}, UtcSeconds(2025, 1, 15, 9)},
        {"1y", {2024, 2, 29, 10, 0, 0}, UtcSeconds(2023, 2, 28, 9)},
        // Before the first year of the calendar, or far beyond any count: none.
        {"2026y", {2026, 3, 1, 0, 0, 0}, std::nullopt},
        {"999999999999h", {2026, 3, 1, 0, 0, 0}, std::nullopt},
        {"9223372036854775807d", {2026, 3, 1, 0, 0, 0}, std::nullopt},
        {"9223372036854775807m", {2026, 3, 1, 0, 0, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.span + std::string(" before ") + std::to_string(c.now.day) + "." + std::to_string(c.now.month));
        const auto now = LocalDateTimeToSeconds(c.now);
        const auto span = ParseDuration(c.span);
        ASSERT_TRUE(now && span);
        EXPECT_EQ(InstantBefore(*now, *span), c.before);
    }
}
