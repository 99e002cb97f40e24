#pragma once

#include "platform/clock.h"

namespace kestrelbay::testing {

// A clock that moves only when told to.
class FakeClock final : public Clock {
  public:
    explicit FakeClock(double start = 1741944414.0) : now_(start) {}
    double now() const override { return now_; }
    void set(double seconds) { now_ = seconds; }
    void advance(double seconds) { now_ += seconds; }

  private:
    double now_;
};

} // namespace kestrelbay::testing
