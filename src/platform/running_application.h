#pragma once

#include <optional>
#include <string>

namespace kestrelbay {

// What the desktop says about the application that just became active.
// Either value may be missing; the monitor substitutes its own fallbacks.
// Two windows whose values are equal belong to one application.
struct RunningApplication {
    std::optional<std::string> localizedName;
    std::optional<std::string> bundleIdentifier;

    bool operator==(const RunningApplication&) const = default;
};

// One activation notification. A notification that arrives without an
// application is malformed and is ignored by its receivers.
struct ActivationNotification {
    std::optional<RunningApplication> application;
};

} // namespace kestrelbay
