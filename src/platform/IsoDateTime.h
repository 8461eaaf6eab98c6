#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorlix {

// A moment as a person reads it: the local date and time with the offset from UTC
// in force then, "2026-03-01T00:00:00+01:00". Where the zone's offset has seconds
// (local mean time before the zones), the moment is given in UTC with "Z". nullopt
// for a moment outside the years 0000 to 9999.
std::optional<std::string> IsoLocalDateTime(int64_t seconds);

// Seconds since 1970-01-01 UTC of "YYYY-MM-DDTHH:MM:SS" followed by "Z" or an
// offset "+HH:MM" / "-HH:MM"; the offset decides, not the local time zone, so the
// text means the same moment everywhere. nullopt for anything else, also for a day
// the month does not have.
std::optional<int64_t> ParseIsoDateTime(std::string_view text);

} // namespace vorlix
