#pragma once
#include <chrono>
#include <string>

namespace vorlix {

// Stopwatch for the search time, on the monotonic clock. Each user owns one.
class THRTimer {
public:
    // Starts at once; a new search takes a new stopwatch.
    THRTimer();
    double ElapsedSeconds() const;
    // Seconds since the last start with the decimal separator of the user's
    // numeric locale: three decimals below 1000 s, exponent form above.
    std::string ElapsedText() const;
    // The text rule alone, for a given number of seconds and decimal separator.
    static std::string SecondsText(double seconds, char decimalSeparator);

private:
    std::chrono::steady_clock::time_point StartCount;
};

} // namespace vorlix
