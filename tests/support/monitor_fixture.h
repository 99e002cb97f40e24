/*
 * Wires a focus monitor to a fake source, a fake clock and an in-memory log, with ICU for dates
 * and text.
 */
#pragma once

#include "core/simple_focus_monitor.h"
#include "fake_activation_source.h"
#include "fake_clock.h"
#include "platform/icu/icu_date_formatting.h"
#include "platform/icu/icu_text_comparison.h"

#include <memory>
#include <sstream>
#include <string>

namespace kestrelbay::testing {

// A monitor wired to fakes, in a fixed locale and time zone.
struct MonitorFixture {
    explicit MonitorFixture(std::string locale = "en_US", std::string zone = "UTC")
        : dates(std::move(locale), std::move(zone)),
          monitor(SimpleFocusMonitor::create(source, clock, dates, text, log)) {}

    FakeActivationSource source;
    FakeClock clock;
    IcuDateFormatting dates;
    IcuTextComparison text;
    std::ostringstream log;
    // Built last, since create() is handed the members above, and its reference is dropped first,
    // while they still exist.
    std::shared_ptr<SimpleFocusMonitor> monitor;
};

} // namespace kestrelbay::testing
