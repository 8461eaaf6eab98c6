#pragma once
#include <chrono>
#include <string>

namespace vorlix {

// Stopwatch for the search time, on the monotonic clock.
class THRTimer {
public:
    THRTimer();
    bool Start();
    double ElapsedSeconds() const;
    // Seconds since the last start: three decimals below 1000 s, exponent form above.
    std::string ElapsedText() const;
    // The text rule alone, for a given number of seconds and decimal separator.
    static std::string SecondsText(double seconds, char decimalSeparator);

    bool Available = true;

private:
    std::chrono::steady_clock::time_point StartCount;
};

// The one program-wide stopwatch.
extern THRTimer HRTimer;

// The decimal separator of the user's numeric locale ("," for German).
char LocaleDecimalSeparator();

} // namespace vorlix
