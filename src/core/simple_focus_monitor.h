#pragma once

#include "core/focus_record.h"
#include "core/quick_switch.h"
#include "core/time_text_cache.h"
#include "platform/activation_source.h"
#include "platform/clock.h"
#include "platform/date_formatting.h"
#include "platform/text_comparison.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrelbay {

// The first line of csvString(), without its line feed.
inline constexpr std::string_view csvHeader = "Timestamp,App Name,Bundle ID,Quick Switch";

// The event store and the observer of application activations.
//
// Exactly three writers change `records`: handleActivation (insert at the
// front, trim to maxEvents, remember the last application and time), the
// manual test entry (insert at the front, no trim) and Clear Events (empty
// the list). Everything runs on the main thread; there is no lock.
class SimpleFocusMonitor : public std::enable_shared_from_this<SimpleFocusMonitor> {
    struct Key {};

  public:
    // The monitor lives in a shared_ptr so that the activation callback and
    // the events window can hold it weakly.
    static std::shared_ptr<SimpleFocusMonitor> create(ActivationSource& source, const Clock& clock,
                                                      const DateFormatting& dates, const TextComparison& text,
                                                      std::ostream& log);
    SimpleFocusMonitor(Key, ActivationSource& source, const Clock& clock, const DateFormatting& dates,
                       const TextComparison& text, std::ostream& log);
    SimpleFocusMonitor(const SimpleFocusMonitor&) = delete;
    SimpleFocusMonitor& operator=(const SimpleFocusMonitor&) = delete;
    ~SimpleFocusMonitor();

    std::optional<ActivationSource::Token> observer;
    std::deque<FocusRecord> records; // newest first
    static constexpr std::int64_t maxEvents = 200;
    std::optional<std::string> lastAppName;
    std::optional<double> lastSwitchTime;
    static constexpr double suspiciousThreshold = quickSwitchThreshold;

    // One display line per record, newest first.
    std::vector<std::string> eventLines() const;
    void startMonitoring();
    void stopMonitoring();
    void handleActivation(const ActivationNotification& notification);
    // At most five (name, count) pairs, most frequent first; ties in no fixed order.
    std::vector<std::pair<std::string, std::int64_t>> topApps() const;
    // The store as CSV, oldest record first.
    std::string csvString() const;

    // The two-line text of one record.
    std::string displayLine(const FocusRecord& record) const;

    const Clock& clock() const { return clock_; }

  private:
    ActivationSource& source_;
    const Clock& clock_;
    const TextComparison& text_;
    std::ostream& log_;
    TimeTextCache timeOfDay_;
    TimeTextCache csvTimestamp_;
};

} // namespace kestrelbay
