#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorlix {

// A wall-clock time of the process's time zone, to the second. Instants are whole
// seconds since 1970-01-01 00:00 UTC.
struct LocalDateTime {
    int year = 1970;
    int month = 1; // 1..12
    int day = 1;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool operator==(const LocalDateTime&) const = default;
};

// A date as typed on the console: "2026-03-01", "2026-03-01T14:30",
// "2026-03-01T14:30:15" (a blank instead of the T as well), "1.3.2026" or
// "01.03.2026", each optionally with " 14:30" or " 14:30:15". A date without a
// time is its midnight. Anything else, or a day the calendar lacks, is nullopt.
std::optional<LocalDateTime> ParseLocalDate(std::string_view text);

// The first instant whose local wall clock shows this time or a later one: a
// time the clock skipped (the hour a summer time begins) is the instant it
// resumed at, and a time it showed twice is the first of the two.
std::optional<int64_t> LocalDateTimeToSeconds(const LocalDateTime& when);

// The first and the last second of a local day, whatever its length (23 or 25
// hours where summer time begins or ends).
std::optional<int64_t> StartOfLocalDay(int year, int month, int day);
std::optional<int64_t> EndOfLocalDay(int year, int month, int day);

// The local wall clock at an instant; its date is the local calendar day.
std::optional<LocalDateTime> LocalDateTimeOf(int64_t seconds);

// A span back from now, as given to --within: a positive count and one unit.
enum class DurationUnit : uint8_t { Hours, Days, Weeks, Months, Years };
struct Duration {
    int64_t count = 0;
    DurationUnit unit = DurationUnit::Days;
};

// "12h", "3d", "2w", "6m" (months), "1y"; nullopt for 0, a sign, another unit
// or anything after it.
std::optional<Duration> ParseDuration(std::string_view text);

// The instant that lies the span before now: hours as elapsed time; days,
// weeks, months and years by the local calendar, at the same wall-clock time
// (a month back from 31 March is the last of February). nullopt where the
// calendar or the clock has no such time.
std::optional<int64_t> InstantBefore(int64_t now, const Duration& span);

// The current instant.
int64_t NowSeconds();

// Days since 1970-01-01 of a proleptic Gregorian date; months outside 1..12 and
// days beyond the month carry over.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day);
// The date of a day number.
void CivilFromDays(int64_t days, int64_t& year, int& month, int& day);
int DaysInMonth(int64_t year, int month);

} // namespace vorlix
