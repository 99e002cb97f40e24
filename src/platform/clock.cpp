/*
 * Wall-clock time from the system clock, as seconds with a fractional part.
 */
#include "clock.h"

#include <chrono>

namespace kestrelbay {

double SystemClock::now() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

} // namespace kestrelbay
