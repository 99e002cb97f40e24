#pragma once

#include <string>

namespace kestrelbay {

// A moment as the local clock on the wall shows it.
struct LocalTime {
    int year = 1970;
    int month = 1; // 1 to 12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    long utcOffsetSeconds = 0; // east of UTC positive

    bool operator==(const LocalTime&) const = default;
};

// The moment, given as seconds since the Unix epoch, in the process's time zone (TZ).
LocalTime localTimeOf(double epochSeconds);

// "19:31:02.123"
std::string clockText(const LocalTime& time);
// "2026-12-15T19:31:02.123+01:00" (ISO 8601 with the offset)
std::string isoText(const LocalTime& time);

} // namespace kestrelbay
