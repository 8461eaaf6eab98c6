/*
 * Converts between seconds since the epoch and ISO 8601 text with a UTC offset. IsoLocalDateTime
 * takes the local broken-down time from the C library and prints it with its offset, falling back
 * to UTC when that offset is not a whole number of minutes. ParseIsoDateTime checks each field at
 * its fixed position, counts days with DaysFromCivil and subtracts the written offset, so the
 * local time zone plays no part in parsing.
 */
#include "platform/IsoDateTime.h"

#include <cstdio>
#include <ctime>

namespace vorlix {

namespace {

constexpr int64_t kDay = 86400;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int m, int d)
{
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at its end; 1970-01-01 becomes y 1969, era 4, yearOfEra 369, dayOfYear 306,
    // dayOfEra 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    // Subtracting 399 first makes the division round down for negative years, such as the -1 that
    // January of year 0 becomes.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    // The factor 153/5 yields the 30- and 31-day month lengths from March on: March is 0, April
    // 31, February 337.
    const int64_t dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

int DaysInMonth(int64_t y, int m)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

// Reads exactly count digits at text[at]; false when one is missing.
bool Digits(std::string_view text, size_t at, size_t count, int& value)
{
    if (at + count > text.size())
        return false;
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

std::string Format(const std::tm& t, long offsetSeconds, bool utc)
{
    char text[80]; // room for any int, which the compiler cannot rule out
    if (utc) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                      t.tm_hour, t.tm_min, t.tm_sec);
    } else {
        // The offset's sign is printed separately, so minutes come from its absolute value: -16200
        // seconds gives 270 minutes, printed "-04:30".
        const long minutes = (offsetSeconds < 0 ? -offsetSeconds : offsetSeconds) / 60;
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", t.tm_year + 1900, t.tm_mon + 1,
                      t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, offsetSeconds < 0 ? '-' : '+', minutes / 60,
                      minutes % 60);
    }
    return text;
}

bool FourDigitYear(const std::tm& t)
{
    return t.tm_year + 1900 >= 0 && t.tm_year + 1900 <= 9999;
}

} // namespace

std::optional<std::string> IsoLocalDateTime(int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local {};
    // The format holds only hours and minutes, so an offset with left-over seconds would be
    // printed wrong; such moments go to UTC instead.
    if (::localtime_r(&t, &local) && FourDigitYear(local) && local.tm_gmtoff % 60 == 0)
        return Format(local, local.tm_gmtoff, false);
    std::tm utc {};
    if (::gmtime_r(&t, &utc) && FourDigitYear(utc))
        return Format(utc, 0, true);
    return std::nullopt;
}

std::optional<int64_t> ParseIsoDateTime(std::string_view text)
{
    int year, month, day, hour, minute, second;
    // Each Digits check succeeds only when the text reaches that far, so every following substr
    // starts inside the text and cannot throw; text.substr(19) below is in range for the same
    // reason.
    if (!Digits(text, 0, 4, year) || text.substr(4, 1) != "-" || !Digits(text, 5, 2, month)
        || text.substr(7, 1) != "-" || !Digits(text, 8, 2, day) || text.substr(10, 1) != "T"
        || !Digits(text, 11, 2, hour) || text.substr(13, 1) != ":" || !Digits(text, 14, 2, minute)
        || text.substr(16, 1) != ":" || !Digits(text, 17, 2, second))
        return std::nullopt;
    // Fields hold only digits, so none is negative; a second of 60 is refused.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59
        || second > 59)
        return std::nullopt;
    const std::string_view zone = text.substr(19);
    int64_t offset = 0;
    if (zone != "Z") {
        int offsetHours, offsetMinutes;
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !Digits(zone, 1, 2, offsetHours)
            || zone[3] != ':' || !Digits(zone, 4, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        // "+01:30" gives 5400 seconds and "-05:00" gives -18000.
        offset = (offsetHours * 3600 + offsetMinutes * 60) * (zone[0] == '-' ? -1 : 1);
    }
    // Subtracting the offset turns local into UTC: "1970-01-01T01:00:00+01:00" gives 3600 - 3600 =
    // 0.
    return DaysFromCivil(year, month, day) * kDay + hour * 3600 + minute * 60 + second - offset;
}

} // namespace vorlix
