#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kestrelbay {

// What the desktop says about the application that just became active.
// Either value may be missing; the monitor substitutes its own fallbacks.
struct RunningApplication {
    std::optional<std::string> localizedName;
    std::optional<std::string> bundleIdentifier;
};

// One activation notification. A notification that arrives without an
// application is malformed and is ignored by its receivers.
struct ActivationNotification {
    std::optional<RunningApplication> application;
};

// A desktop service that posts one notification each time another
// application becomes the active one, on the main thread, one at a time.
class ActivationSource {
public:
    using Callback = std::function<void(const ActivationNotification&)>;
    using Token = std::uint64_t;

    ActivationSource() = default;
    ActivationSource(const ActivationSource&) = delete;
    ActivationSource& operator=(const ActivationSource&) = delete;
    virtual ~ActivationSource() = default;

    // Registers a callback; the registration lasts until removeObserver.
    virtual Token addObserver(Callback callback) = 0;
    // Removes a registration; no callback of it runs afterwards.
    virtual void removeObserver(Token token) = 0;
};

} // namespace kestrelbay
