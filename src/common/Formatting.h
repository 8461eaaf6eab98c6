#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vorlix {

// Decimal text with "." between groups of three digits, whatever the locale.
std::string IntToGroupedStr(int32_t value);
std::string Int64ToGroupedStr(int64_t value);

// Writes the grouped text of a non-negative value into buf (at least 27 bytes);
// returns its length. The hot path of the size column: no allocation.
size_t FormatGroupedInto(int64_t value, char* buf);

// Field Index (0-based) of a ";"-separated text as a number, or Default when the
// field is missing or not a whole number.
int32_t FieldAsInt(std::string_view text, int index, int32_t defaultValue);
// Field fieldNo (1-based) of text, split at separator.
std::string ExtractField(std::string_view text, char separator, int fieldNo);

} // namespace vorlix
