#pragma once

#include "support/fake_activation_source.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kestrelbay::testing {

// A line of a table of event scripts: what one script gives, in order.
struct ScriptCase {
    const char* label;
    const char* script;
    std::vector<std::string> expected;
    friend void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.label; }
};

// The source a tracker feeds, as a desktop's source does (it drops repeats),
// and what it has delivered: each delivery as `describe` writes it, by
// default the application's id, "-" for none. Pass it by std::ref as the
// tracker's delivery.
class Deliveries {
  public:
    using Describe = std::function<std::string(const ActivationNotification&)>;

    explicit Deliveries(Describe describe = idOf) {
        source_.addObserver(
            [this, describe = std::move(describe)](const ActivationNotification& notification) {
                delivered_.push_back(describe(notification));
            });
        source_.run(nullptr);
    }
    Deliveries(const Deliveries&) = delete;
    Deliveries& operator=(const Deliveries&) = delete;

    static std::string idOf(const ActivationNotification& notification) {
        return notification.application->bundleIdentifier.value_or("-");
    }

    void operator()(const RunningApplication& identity,
                    const std::optional<std::string>& title = std::nullopt) {
        source_.publish(identity, title);
    }
    PublishingSource& source() { return source_; }
    const std::vector<std::string>& delivered() const { return delivered_; }

  private:
    PublishingSource source_;
    std::vector<std::string> delivered_;
};

} // namespace kestrelbay::testing
