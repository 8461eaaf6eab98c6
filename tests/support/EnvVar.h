#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace vorlix::test {

// Sets an environment variable (or removes it, for a null value) for as long as
// it lives and then restores what was there before.
class EnvVar {
public:
    EnvVar(const char* name, const char* value);
    ~EnvVar();
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    std::string name_;
    std::string old_;
    bool hadOld_ = false;
};

// The time zone TZ for as long as it lives; the C library learns of the change
// at both ends.
class TimeZone {
public:
    explicit TimeZone(const char* tz);
    ~TimeZone();
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::optional<EnvVar> tz_;
};

// Seconds since 1970 of a wall clock, computed by the C library: in UTC, and in
// the process's time zone (the time must exist and show once).
int64_t UtcSeconds(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
int64_t LocalSeconds(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

} // namespace vorlix::test
