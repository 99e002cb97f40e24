#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrelbay {

// What the desktop says about the application that just became active.
// Either name may be missing; the monitor substitutes its own fallbacks.
struct RunningApplication {
    std::optional<std::string> localizedName;
    std::optional<std::string> bundleIdentifier;
    // The process of the window that became active, when the desktop can
    // tell it with confidence; never a guess.
    std::optional<std::int64_t> processIdentifier = std::nullopt;

    bool operator==(const RunningApplication&) const = default;
    // Two windows belong to one application when its names are equal,
    // whichever process each window has.
    bool isSameApplication(const RunningApplication& other) const {
        return localizedName == other.localizedName && bundleIdentifier == other.bundleIdentifier;
    }
};

// One activation notification. A notification that arrives without an
// application is malformed and is ignored by its receivers.
struct ActivationNotification {
    std::optional<RunningApplication> application;
    // The title of the window that became active, when the desktop tells it.
    // Only the terminal watch shows it; the tray application keeps none.
    std::optional<std::string> windowTitle = std::nullopt;
};

} // namespace kestrelbay
