/*
 * Scoped changes to the environment for tests. EnvVar saves a variable before setting or unsetting
 * it and puts it back on destruction. TimeZone uses it for TZ and calls tzset after each change.
 * Two helpers turn a wall-clock time into seconds since 1970, read either as UTC or in the current
 * zone.
 */
#include "EnvVar.h"

#include <cstdlib>
#include <ctime>

namespace vorlix::test {

EnvVar::EnvVar(const char* name, const char* value)
    : name_(name)
{
    // Copied at once because setenv below may invalidate getenv's pointer; hadOld_ tells an unset
    // variable from an empty one.
    if (const char* old = std::getenv(name)) {
        old_ = old;
        hadOld_ = true;
    }
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

EnvVar::~EnvVar()
{
    if (hadOld_)
        ::setenv(name_.c_str(), old_.c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

TimeZone::TimeZone(const char* tz)
{
    // tzset makes the C library reread TZ; without it the time functions keep the old zone.
    tz_.emplace("TZ", tz);
    ::tzset();
}

TimeZone::~TimeZone()
{
    // reset restores TZ before tzset runs, so the library picks up the restored value.
    tz_.reset();
    ::tzset();
}

namespace {

std::tm WallClock(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t {};
    // struct tm counts years from 1900 and months from 0: year 2000, month 3 become 100 and 2.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // -1 lets mktime decide whether daylight saving applies at that time.
    t.tm_isdst = -1;
    return t;
}

} // namespace

int64_t UtcSeconds(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t = WallClock(year, month, day, hour, minute, second);
    // timegm reads the fields as UTC, whatever TZ holds.
    return static_cast<int64_t>(::timegm(&t));
}

int64_t LocalSeconds(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t = WallClock(year, month, day, hour, minute, second);
    return static_cast<int64_t>(std::mktime(&t));
}

} // namespace vorlix::test
