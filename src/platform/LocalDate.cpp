/*
 * Converts between local calendar dates and instants in the process's time zone, and parses the
 * dates and durations a user types. A Cursor reads ISO or day.month.year text into a
 * LocalDateTime, checked against years 1 to 9999. A wall time becomes seconds counted as if local
 * time were UTC, and firstInstantShowing finds the earliest real instant whose clock shows it,
 * using localtime_r offsets, so hours skipped or repeated by clock changes resolve to one instant.
 * InstantBefore steps back by hours in real seconds, and by days, weeks, months and years on the
 * calendar at the same wall-clock time.
 */
#include "platform/LocalDate.h"

#include <algorithm>
#include <charconv>
#include <ctime>

namespace vorlix {

namespace {

constexpr int64_t kDaySeconds = 86400;
// The dates a user can name: four-digit years.
constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

// Rounds toward minus infinity: floorDiv(-1, 12) is -1 where -1 / 12 is 0.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

bool inCalendar(int64_t year) { return year >= kFirstYear && year <= kLastYear; }

bool isValid(const LocalDateTime& t)
{
    return inCalendar(t.year) && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= DaysInMonth(t.year, t.month)
        && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

// The zone's offset from UTC at an instant, in seconds east.
std::optional<int64_t> offsetAt(int64_t seconds)
{
    const time_t t = static_cast<time_t>(seconds);
    struct tm tm;
    if (!localtime_r(&t, &tm))
        return std::nullopt;
    return tm.tm_gmtoff;
}

// The first instant whose wall clock shows at least wall (local time counted as
// if it were UTC). The zone's offsets a day before and after bracket every
// instant that could show it.
std::optional<int64_t> firstInstantShowing(int64_t wall)
{
    const auto before = offsetAt(wall - kDaySeconds), after = offsetAt(wall + kDaySeconds);
    if (!before || !after)
        return std::nullopt;
    std::optional<int64_t> first;
    // A candidate counts only when the zone really uses that offset at the resulting instant; in a
    // repeated hour both match and the earlier instant wins.
    for (const int64_t offset : {*before, *after}) {
        const int64_t t = wall - offset;
        const auto at = offsetAt(t);
        if (at && *at == offset && (!first || t < *first))
            first = t;
    }
    if (first)
        return first;
    // Skipped by the clock: it jumps past wall somewhere between these two.
    int64_t lo = wall - std::max(*before, *after), hi = wall - std::min(*before, *after);
    while (hi - lo > 1) {
        const int64_t mid = lo + (hi - lo) / 2;
        const auto at = offsetAt(mid);
        if (!at)
            return std::nullopt;
        if (mid + *at >= wall)
            hi = mid;
        else
            lo = mid;
    }
    return hi;
}

int64_t wallSeconds(const LocalDateTime& t)
{
    return DaysFromCivil(t.year, t.month, t.day) * kDaySeconds + t.hour * 3600 + t.minute * 60 + t.second;
}

// Reads the text from left to right.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    // Reads between least and most digits and fails when a further digit follows, so "2024" is
    // refused where at most two are allowed instead of being split.
    bool Digits(size_t least, size_t most, int& value)
    {
        size_t n = 0;
        while (pos_ + n < text_.size() && n < most && text_[pos_ + n] >= '0' && text_[pos_ + n] <= '9')
            ++n;
        if (n < least || (pos_ + n < text_.size() && text_[pos_ + n] >= '0' && text_[pos_ + n] <= '9'))
            return false;
        std::from_chars(text_.data() + pos_, text_.data() + pos_ + n, value);
        pos_ += n;
        return true;
    }
    bool Take(char c)
    {
        if (pos_ >= text_.size() || text_[pos_] != c)
            return false;
        ++pos_;
        return true;
    }
    bool AtEnd() const { return pos_ == text_.size(); }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

// "14:30" or "14:30:15".
bool readTime(Cursor& c, LocalDateTime& t)
{
    if (!c.Digits(1, 2, t.hour) || !c.Take(':') || !c.Digits(2, 2, t.minute))
        return false;
    // Seconds are optional, but a second ':' demands two digits after it.
    return !c.Take(':') || c.Digits(2, 2, t.second);
}

std::optional<LocalDateTime> readIso(std::string_view text)
{
    Cursor c(text);
    LocalDateTime t;
    if (!c.Digits(4, 4, t.year) || !c.Take('-') || !c.Digits(2, 2, t.month) || !c.Take('-') || !c.Digits(2, 2, t.day))
        return std::nullopt;
    if ((c.Take('T') || c.Take(' ')) && !readTime(c, t))
        return std::nullopt;
    return c.AtEnd() ? std::optional(t) : std::nullopt;
}

std::optional<LocalDateTime> readGerman(std::string_view text)
{
    Cursor c(text);
    LocalDateTime t;
    // Day and month may have one or two digits, as in "1.3.2026"; the year needs four.
    if (!c.Digits(1, 2, t.day) || !c.Take('.') || !c.Digits(1, 2, t.month) || !c.Take('.') || !c.Digits(4, 4, t.year))
        return std::nullopt;
    if (c.Take(' ') && !readTime(c, t))
        return std::nullopt;
    return c.AtEnd() ? std::optional(t) : std::nullopt;
}

std::optional<DurationUnit> unitOf(char c)
{
    switch (c) {
    case 'h': return DurationUnit::Hours;
    case 'd': return DurationUnit::Days;
    case 'w': return DurationUnit::Weeks;
    case 'm': return DurationUnit::Months;
    case 'y': return DurationUnit::Years;
    default: return std::nullopt;
    }
}

// The same wall-clock time on another day; a day past the month's end is its last.
std::optional<int64_t> sameTimeOn(LocalDateTime t, int64_t year, int month)
{
    // The day is clamped to the target month, so 31 March one month back becomes 29 February in a
    // leap year.
    if (!inCalendar(year))
        return std::nullopt;
    t.year = static_cast<int>(year);
    t.month = month;
    t.day = std::min(t.day, DaysInMonth(year, month));
    return LocalDateTimeToSeconds(t);
}

} // namespace

int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day)
{
    // Months outside 1 to 12 roll into other years and days past a month's end simply add on, so
    // (2024, 13, 1) equals (2025, 1, 1) and day + 1 on the 31st reaches the next month.
    year += floorDiv(month - 1, 12);
    const int64_t m = month - 12 * floorDiv(month - 1, 12);
    const int64_t y = year - (m <= 2);
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + (day - 1);
}

void CivilFromDays(int64_t days, int64_t& year, int& month, int& day)
{
    days += 719468;
    const int64_t era = floorDiv(days, 146097);
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February end the March-based year, so they belong to the next civil year.
    year = yoe + era * 400 + (month <= 2);
}

int DaysInMonth(int64_t year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Zero for an unknown month makes any day fail isValid.
    if (month < 1 || month > 12)
        return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kDays[month - 1] + (month == 2 && leap);
}

std::optional<LocalDateTime> ParseLocalDate(std::string_view text)
{
    auto t = readIso(text);
    if (!t)
        t = readGerman(text);
    if (!t || !isValid(*t))
        return std::nullopt;
    return t;
}

std::optional<int64_t> LocalDateTimeToSeconds(const LocalDateTime& when)
{
    if (!isValid(when))
        return std::nullopt;
    return firstInstantShowing(wallSeconds(when));
}

std::optional<int64_t> StartOfLocalDay(int year, int month, int day)
{
    return LocalDateTimeToSeconds({year, month, day});
}

std::optional<int64_t> EndOfLocalDay(int year, int month, int day)
{
    // Never the start plus 24 hours: the next day's start is right on days of 23
    // and 25 hours too.
    if (!isValid({year, month, day}))
        return std::nullopt;
    // The end of a day is one second before the next day's first instant.
    const auto next = firstInstantShowing(DaysFromCivil(year, month, day + 1) * kDaySeconds);
    return next ? std::optional(*next - 1) : std::nullopt;
}

std::optional<LocalDateTime> LocalDateTimeOf(int64_t seconds)
{
    const time_t t = static_cast<time_t>(seconds);
    struct tm tm;
    if (!localtime_r(&t, &tm))
        return std::nullopt;
    return LocalDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::optional<Duration> ParseDuration(std::string_view text)
{
    // A leading digit rules out signs and blanks; "3w" is three weeks, the unit always being the
    // last character.
    if (text.size() < 2 || text[0] < '0' || text[0] > '9')
        return std::nullopt;
    Duration d;
    const char* end = text.data() + text.size() - 1;
    const auto [ptr, ec] = std::from_chars(text.data(), end, d.count);
    const auto unit = unitOf(text.back());
    // ptr must reach the unit, so "3xw" and a count too large for from_chars are refused, and so
    // is 0.
    if (ec != std::errc() || ptr != end || d.count < 1 || !unit)
        return std::nullopt;
    d.unit = *unit;
    return d;
}

std::optional<int64_t> InstantBefore(int64_t now, const Duration& span)
{
    if (span.count < 1)
        return std::nullopt;
    const auto wall = LocalDateTimeOf(now);
    if (!wall || !inCalendar(wall->year))
        return std::nullopt;
    // Far beyond the calendar in any unit: nothing to compute.
    constexpr int64_t kMaxCount = int64_t{kLastYear} * 366 * 24;
    if (span.count > kMaxCount)
        return std::nullopt;
    switch (span.unit) {
    case DurationUnit::Hours: {
        // Hours are real elapsed time, so across a clock change the wall-clock hour shown differs
        // by the change.
        const int64_t t = now - span.count * 3600;
        const auto shown = LocalDateTimeOf(t);
        return shown && inCalendar(shown->year) ? std::optional(t) : std::nullopt;
    }
    case DurationUnit::Days:
    case DurationUnit::Weeks: {
        const int64_t days = span.count * (span.unit == DurationUnit::Weeks ? 7 : 1);
        int64_t year;
        int month, day;
        // Days go through day numbers and back, so month and year borders need no special case.
        CivilFromDays(DaysFromCivil(wall->year, wall->month, wall->day) - days, year, month, day);
        LocalDateTime t = *wall;
        t.day = day;
        return sameTimeOn(t, year, month);
    }
    case DurationUnit::Months: {
        const int64_t months = wall->year * 12 + (wall->month - 1) - span.count;
        // Months are counted from year 0: 2024-01 minus one gives 24287, which is year 2023 and
        // month 12.
        return sameTimeOn(*wall, floorDiv(months, 12), static_cast<int>(months - 12 * floorDiv(months, 12)) + 1);
    }
    case DurationUnit::Years:
        // 29 February one year back becomes 28 February through sameTimeOn.
        return sameTimeOn(*wall, wall->year - span.count, wall->month);
    }
    return std::nullopt;
}

int64_t NowSeconds() { return static_cast<int64_t>(::time(nullptr)); }

} // namespace vorlix
