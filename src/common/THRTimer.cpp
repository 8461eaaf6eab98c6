/*
 * Measures time on steady_clock from construction and writes seconds as text. ElapsedText reads
 * the decimal separator from the locale environment on each call and passes it to SecondsText.
 * SecondsText rounds to three significant digits and writes three decimals below 1000, or a
 * mantissa with "E" and a three-digit exponent above.
 */
#include "common/THRTimer.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>

namespace vorlix {

namespace {

// The decimal separator of the user's numeric locale ("," for German), read
// without touching the process locale.
char LocaleDecimalSeparator()
{
    // LC_ALL, then LC_NUMERIC, then LANG, each taken only when set and not empty.
    const char* name = std::getenv("LC_ALL");
    if (!name || !*name)
        name = std::getenv("LC_NUMERIC");
    if (!name || !*name)
        name = std::getenv("LANG");
    if (!name || !*name)
        return '.';
    // A locale object of its own is queried, so setlocale's global state is left alone.
    locale_t loc = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(0));
    if (!loc)
        return '.';
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    // Only a one-byte separator is used; a longer or empty one falls back to '.'.
    const char sep = (radix && radix[0] && !radix[1]) ? radix[0] : '.';
    freelocale(loc);
    return sep;
}

} // namespace

THRTimer::THRTimer() : StartCount(std::chrono::steady_clock::now()) {}

double THRTimer::ElapsedSeconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - StartCount).count();
}

std::string THRTimer::ElapsedText() const
{
    return SecondsText(ElapsedSeconds(), LocaleDecimalSeparator());
}

std::string THRTimer::SecondsText(double seconds, char sep)
{
    // NaN and negative values fail the comparison, and infinity is caught here; all three print as
    // 0.
    if (!(seconds >= 0.0) || std::isinf(seconds))
        seconds = 0.0;
    char buf[64];
    // Three significant digits, at most three decimals.
    std::snprintf(buf, sizeof buf, "%.2e", seconds);
    // Printing with "%.2e" and reading it back rounds to three significant digits: 0.0123456
    // becomes 0.0123 and prints "0.012", while 12.3456 becomes 12.3 and prints "12.300".
    double rounded = std::strtod(buf, nullptr);
    if (rounded < 1000.0) {
        std::snprintf(buf, sizeof buf, "%.3f", std::round(rounded * 1000.0) / 1000.0);
        std::string s(buf);
        for (char& c : s)
            if (c == '.')
                c = sep;
        return s;
    }
    // Exponent form: mantissa digits without trailing zeros, exponent of three digits.
    int exponent = static_cast<int>(std::floor(std::log10(rounded)));
    double mantissa = rounded / std::pow(10.0, exponent);
    std::snprintf(buf, sizeof buf, "%.2f", mantissa);
    std::string m(buf);
    if (m.size() >= 2 && m[0] == '1' && m[1] == '0') { // 9.995 rounded up to 10.00
        exponent += 1;
        m = "1.00";
    }
    // Trailing zeros go, then a bare point: "1.20" becomes "1.2", and "1.00" becomes "1", giving
    // "1E003" for 1000.
    while (!m.empty() && m.back() == '0')
        m.pop_back();
    if (!m.empty() && m.back() == '.')
        m.pop_back();
    for (char& c : m)
        if (c == '.')
            c = sep;
    // The exponent is padded to three digits: 5 becomes E005.
    std::snprintf(buf, sizeof buf, "E%03d", exponent);
    return m + buf;
}

} // namespace vorlix
