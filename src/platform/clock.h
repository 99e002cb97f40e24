#pragma once

namespace kestrelbay {

// Wall-clock time as seconds since the Unix epoch.
class Clock {
  public:
    Clock() = default;
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;
    virtual ~Clock() = default;

    // The current time; may go backwards when the user sets the clock back.
    virtual double now() const = 0;
};

class SystemClock final : public Clock {
  public:
    double now() const override;
};

} // namespace kestrelbay
