#include "local_time.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace kestrelbay {

LocalTime localTimeOf(double epochSeconds) {
    const double whole = std::floor(epochSeconds);
    int millisecond = static_cast<int>(std::floor((epochSeconds - whole) * 1000.0));
    if (millisecond > 999)
        millisecond = 999;
    const auto seconds = static_cast<std::time_t>(whole);
    std::tm parts{};
#ifdef _WIN32
    // Windows' C library has neither localtime_r nor tm_gmtoff: the offset is
    // how far the wall clock's reading, taken as UTC, lies from the moment.
    if (localtime_s(&parts, &seconds) != 0)
        return LocalTime{};
    std::tm wall = parts;
    const long offset = static_cast<long>(_mkgmtime(&wall) - seconds);
#else
    if (!localtime_r(&seconds, &parts))
        return LocalTime{};
    const long offset = parts.tm_gmtoff;
#endif
    return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                     parts.tm_min,         parts.tm_sec,     millisecond,   offset};
}

std::string clockText(const LocalTime& time) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", time.hour, time.minute, time.second,
                  time.millisecond);
    return text;
}

std::string isoText(const LocalTime& time) {
    const long offset = time.utcOffsetSeconds < 0 ? -time.utcOffsetSeconds : time.utcOffsetSeconds;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld", time.year, time.month,
                  time.day, time.hour, time.minute, time.second, time.millisecond,
                  time.utcOffsetSeconds < 0 ? '-' : '+', offset / 3600, offset / 60 % 60);
    return text;
}

} // namespace kestrelbay
