#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace vorlix {

// 100-ns units since 1601-01-01 00:00 UTC (or local, for a "local file time").
using FileTime = uint64_t;

// A date value: days since 1899-12-30 00:00 with the time of day as fraction; 0 = no date.
using DateValue = double;

struct DosDateTime {
    uint16_t date = 0; // bits 15-9 year-1980, 8-5 month, 4-0 day
    uint16_t time = 0; // bits 15-11 hour, 10-5 minute, 4-0 seconds/2
};

FileTime UnixToFileTime(int64_t seconds, uint32_t nanoseconds);
// Seconds since the Unix epoch of a file time (rounded down).
int64_t FileTimeToUnixSeconds(FileTime ft);

// UTC <-> local by the time zone rules in force at that moment.
FileTime FileTimeToLocalFileTime(FileTime utc);
std::optional<FileTime> LocalFileTimeToFileTime(FileTime local);

// Two-second precision, years 1980 to 2107; nullopt outside that range.
std::optional<DosDateTime> FileTimeToDosDateTime(FileTime local);
std::optional<FileTime> DosDateTimeToFileTime(DosDateTime dos);

DateValue DosDateTimeToDateValue(DosDateTime dos);
std::optional<DosDateTime> DateValueToDosDateTime(DateValue value);

// What a hit keeps of a last-write time: the date value and its 16-character text,
// or nullopt when the time is zero or outside the two-second form.
struct HitDate {
    DateValue value;
    char text[16];
};
std::optional<HitDate> HitDateFromUtc(FileTime utc);

} // namespace vorlix
