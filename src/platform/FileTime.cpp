/*
 * Converts between file times (100-ns ticks since 1601), Unix seconds, local wall-clock file
 * times, the packed two-second DOS date and time, and date values counted in days. Every path goes
 * through Unix seconds and DaysFromCivil or CivilFromDays. Shifts between UTC and local time use
 * localtime_r and mktime, so they follow the process's time zone rules. HitDateFromUtc combines
 * the local shift, the DOS year range and the two-second rounding into one date value and its
 * text.
 */
#include "platform/FileTime.h"

#include <cmath>
#include <cstdio>

#include "platform/LocalDate.h"

namespace vorlix {

namespace {

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kEpochDelta = 11'644'473'600; // seconds from 1601-01-01 to 1970-01-01

// Day number of the date-value epoch on the same count as DaysFromCivil, so subtracting it gives
// days since 1899-12-30.
const int64_t kDateValueEpochDays = DaysFromCivil(1899, 12, 30);

// Example: 1980-01-01 12:00:00 is 3652 days after 1970 and 25569 + 3652 = 29221 days after the
// epoch, giving 29221.5.
DateValue dateValueOf(int y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s)
{
    const int64_t days = DaysFromCivil(y, mo, d) - kDateValueEpochDays;
    return static_cast<double>(days) + (h * 3600.0 + mi * 60.0 + s) / 86400.0;
}

// Writes only the last two decimal digits: 2024 gives "24", 7 gives "07".
void twoDigits(char* out, unsigned v)
{
    out[0] = static_cast<char>('0' + v / 10 % 10);
    out[1] = static_cast<char>('0' + v % 10);
}

// Fills all 16 characters as "dd.mm.yyyy hh:mm", with no terminating zero; the year is split so
// 2007 becomes "20" then "07".
void formatParts(int y, unsigned mo, unsigned d, unsigned h, unsigned mi, char out[16])
{
    twoDigits(out, d);
    out[2] = '.';
    twoDigits(out + 3, mo);
    out[5] = '.';
    twoDigits(out + 6, static_cast<unsigned>(y / 100));
    twoDigits(out + 8, static_cast<unsigned>(y % 100));
    out[10] = ' ';
    twoDigits(out + 11, h);
    out[13] = ':';
    twoDigits(out + 14, mi);
}

// The DOS year field has 7 bits, so 0 to 127 past 1980.
bool inDosRange(int year) { return year >= 1980 && year <= 2107; }

// Civil date and seconds of the day of a file time read as wall-clock time.
struct WallClock {
    int year;
    unsigned month, day;
    int64_t secondOfDay;
};

WallClock wallClockOf(FileTime ft)
{
    const int64_t secs = FileTimeToUnixSeconds(ft);
    // Floor division so times before 1970 land on the earlier day: secs -1 gives day -1 and
    // secondOfDay 86399.
    const int64_t days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
    WallClock w;
    int64_t year;
    int month, day;
    CivilFromDays(days, year, month, day);
    w.year = static_cast<int>(year);
    w.month = static_cast<unsigned>(month);
    w.day = static_cast<unsigned>(day);
    w.secondOfDay = secs - days * 86400;
    return w;
}

// Day number (since 1970) and second of the day of a date value, rounded to the second.
void splitDateValue(DateValue value, int64_t& days, int64_t& secondOfDay)
{
    const double whole = std::floor(value);
    // Rounding to the nearest second can reach 86400 for a fraction just below 1; that carries
    // into the next day below.
    secondOfDay = std::llround((value - whole) * 86400.0);
    days = static_cast<int64_t>(whole) + kDateValueEpochDays;
    if (secondOfDay >= 86400) {
        secondOfDay -= 86400;
        ++days;
    }
}

} // namespace

FileTime UnixToFileTime(int64_t seconds, uint32_t nanoseconds)
{
    const int64_t s = seconds + kEpochDelta;
    // Times before 1601 clamp to file time 0.
    if (s < 0)
        return 0;
    // Sub-100-ns parts are dropped: 1,234,567 ns becomes 12,345 ticks.
    return static_cast<FileTime>(s) * kTicksPerSecond + nanoseconds / 100;
}

int64_t FileTimeToUnixSeconds(FileTime ft)
{
    return static_cast<int64_t>(ft / kTicksPerSecond) - kEpochDelta;
}

FileTime FileTimeToLocalFileTime(FileTime utc)
{
    const time_t t = static_cast<time_t>(FileTimeToUnixSeconds(utc));
    struct tm tm;
    if (!localtime_r(&t, &tm))
        return utc;
    // tm_gmtoff is the offset in force at that UTC moment, so +3600 adds one hour of ticks.
    return static_cast<FileTime>(static_cast<int64_t>(utc) + tm.tm_gmtoff * kTicksPerSecond);
}

std::optional<FileTime> LocalFileTimeToFileTime(FileTime local)
{
    const WallClock w = wallClockOf(local);
    const int64_t rem = w.secondOfDay;
    struct tm tm = {};
    tm.tm_year = w.year - 1900;
    tm.tm_mon = static_cast<int>(w.month) - 1;
    tm.tm_mday = static_cast<int>(w.day);
    tm.tm_hour = static_cast<int>(rem / 3600);
    tm.tm_min = static_cast<int>(rem / 60 % 60);
    tm.tm_sec = static_cast<int>(rem % 60);
    // -1 lets mktime decide whether daylight saving applies to that wall-clock time.
    tm.tm_isdst = -1;
    const time_t t = mktime(&tm);
    // -1 is also the valid result for 1969-12-31 23:59:59, so -1 on that date is not treated as
    // failure.
    if (t == static_cast<time_t>(-1) && !(tm.tm_year == 69 && tm.tm_mon == 11 && tm.tm_mday == 31))
        return std::nullopt;
    // The sub-second ticks of the local time are carried over as nanoseconds, which UnixToFileTime
    // turns back into ticks.
    return UnixToFileTime(t, static_cast<uint32_t>(local % kTicksPerSecond) * 100);
}

std::optional<DosDateTime> FileTimeToDosDateTime(FileTime local)
{
    const WallClock w = wallClockOf(local);
    const int64_t rem = w.secondOfDay;
    if (!inDosRange(w.year))
        return std::nullopt;
    DosDateTime dos;
    // Example: 2024-03-05 packs as (44 << 9) | (3 << 5) | 5.
    dos.date = static_cast<uint16_t>(((w.year - 1980) << 9) | (w.month << 5) | w.day);
    // Seconds are halved, so 13:45:31 packs as (13 << 11) | (45 << 5) | 15 and the odd second is
    // lost.
    dos.time = static_cast<uint16_t>(((rem / 3600) << 11) | ((rem / 60 % 60) << 5) | (rem % 60 / 2));
    return dos;
}

std::optional<FileTime> DosDateTimeToFileTime(DosDateTime dos)
{
    const int y = 1980 + (dos.date >> 9);
    const unsigned m = (dos.date >> 5) & 15, d = dos.date & 31;
    const unsigned h = dos.time >> 11, mi = (dos.time >> 5) & 63, s = (dos.time & 31) * 2;
    if (m < 1 || m > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    // The fields are taken as wall-clock time with no zone shift, so the result is a local file
    // time.
    const int64_t secs = DaysFromCivil(y, m, d) * 86400 + h * 3600 + mi * 60 + s;
    return UnixToFileTime(secs, 0);
}

DateValue DosDateTimeToDateValue(DosDateTime dos)
{
    return dateValueOf(1980 + (dos.date >> 9), (dos.date >> 5) & 15, dos.date & 31, dos.time >> 11,
                       (dos.time >> 5) & 63, (dos.time & 31) * 2);
}

std::optional<DosDateTime> DateValueToDosDateTime(DateValue value)
{
    // NaN and infinities are rejected before floor and llround see them.
    if (!std::isfinite(value))
        return std::nullopt;
    int64_t days, secs;
    splitDateValue(value, days, secs);
    // The date value is read as wall-clock time; FileTimeToDosDateTime then applies the 1980 to
    // 2107 range.
    return FileTimeToDosDateTime(UnixToFileTime(days * 86400 + secs, 0));
}

std::optional<HitDate> HitDateFromUtc(FileTime utc)
{
    // A zero file time means no time at all.
    if (utc == 0)
        return std::nullopt;
    const time_t t = static_cast<time_t>(FileTimeToUnixSeconds(utc));
    struct tm tm;
    if (!localtime_r(&t, &tm))
        return std::nullopt;
    const int year = tm.tm_year + 1900;
    if (!inDosRange(year))
        return std::nullopt;
    const unsigned mo = static_cast<unsigned>(tm.tm_mon + 1), d = static_cast<unsigned>(tm.tm_mday);
    const unsigned h = static_cast<unsigned>(tm.tm_hour), mi = static_cast<unsigned>(tm.tm_min);
    // Odd seconds are dropped, as in the two-second form.
    const unsigned s = static_cast<unsigned>(tm.tm_sec > 59 ? 58 : tm.tm_sec & ~1);
    HitDate hd;
    hd.value = dateValueOf(year, mo, d, h, mi, s);
    formatParts(year, mo, d, h, mi, hd.text);
    return hd;
}

} // namespace vorlix
