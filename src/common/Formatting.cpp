/*
 * Writes integers with "." between groups of three digits and reads fields of separator-split
 * text. The grouped text is built right to left in a stack buffer and copied out, so the string
 * wrappers allocate once. ExtractField walks separators to a 1-based field. FieldAsInt reads a
 * 0-based field of ";"-separated text as a trimmed whole number, or its default.
 */
#include "common/Formatting.h"

#include <charconv>
#include <stdexcept>

namespace vorlix {

size_t FormatGroupedInto(int64_t value, char* buf)
{
    // Build from the right so that groups fall into place without a second pass.
    char tmp[32];
    char* end = tmp + sizeof tmp;
    char* p = end;
    const bool negative = value < 0;
    // Negating in unsigned arithmetic gives the magnitude even for INT64_MIN, where signed
    // negation overflows.
    uint64_t mag = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    int digits = 0;
    do {
        // A dot goes before every fourth, seventh and later digit: 1234567 becomes "1.234.567".
        // The longest int64 text, 19 digits, 6 dots and a sign, is 26 bytes plus the terminator.
        if (digits > 0 && digits % 3 == 0)
            *--p = '.';
        *--p = static_cast<char>('0' + mag % 10);
        mag /= 10;
        ++digits;
    } while (mag != 0);
    if (negative)
        *--p = '-';
    const size_t n = static_cast<size_t>(end - p);
    for (size_t i = 0; i < n; ++i)
        buf[i] = p[i];
    // The returned length leaves out the terminator.
    buf[n] = '\0';
    return n;
}

std::string IntToGroupedStr(int32_t value)
{
    char buf[32];
    return std::string(buf, FormatGroupedInto(value, buf));
}

std::string Int64ToGroupedStr(int64_t value)
{
    char buf[32];
    return std::string(buf, FormatGroupedInto(value, buf));
}

std::string ExtractField(std::string_view text, char separator, int fieldNo)
{
    // Numbers outside 1..255 throw instead of returning empty.
    if (fieldNo < 1 || fieldNo > 255)
        throw std::out_of_range("ExtractField: field number out of range");
    size_t start = 0;
    for (int k = 1; k < fieldNo; ++k) {
        const size_t sep = text.find(separator, start);
        // Too few separators give an empty field: "a;b" has no field 3.
        if (sep == std::string_view::npos)
            return {};
        start = sep + 1;
    }
    // A field that starts at the very end is empty too: "a;" field 2.
    if (start >= text.size())
        return {};
    const size_t stop = text.find(separator, start);
    // With no separator after it, the field runs to the end of the text.
    return std::string(text.substr(start, stop == std::string_view::npos ? std::string_view::npos : stop - start));
}

int32_t FieldAsInt(std::string_view text, int index, int32_t defaultValue)
{
    // Indexes 0..254 become field numbers 1..255 of ExtractField.
    if (index < 0 || index > 254)
        throw std::out_of_range("FieldAsInt: index out of range");
    std::string field = ExtractField(text, ';', index + 1);
    // Fields longer than 1024 bytes are cut before trimming and parsing.
    if (field.size() > 1024)
        field.resize(1024);
    // Leading and trailing blanks are tolerated, as a hand-edited settings file may have them.
    size_t b = field.find_first_not_of(' ');
    size_t e = field.find_last_not_of(' ');
    if (b == std::string::npos)
        return defaultValue;
    const char* first = field.data() + b;
    const char* last = field.data() + e + 1;
    // from_chars takes no '+', so one is skipped here.
    if (*first == '+')
        ++first;
    int32_t value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value);
    // The whole trimmed field must parse and fit int32: " 42 " gives 42, while "4x" or
    // "99999999999" give the default.
    if (ec != std::errc() || ptr != last)
        return defaultValue;
    return value;
}

} // namespace vorlix
