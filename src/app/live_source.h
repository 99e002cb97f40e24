#pragma once

#include "platform/activation_source.h"

#include <functional>
#include <string>

namespace kestrelbay {

// An activation source that the Qt event loop keeps running.
class LiveSource {
  public:
    using LostHandler = std::function<void(const std::string& message)>;

    LiveSource() = default;
    LiveSource(const LiveSource&) = delete;
    LiveSource& operator=(const LiveSource&) = delete;
    virtual ~LiveSource() = default;

    // The notifications, for the monitor to observe.
    virtual ActivationSource& activations() = 0;
    // Hooks the source into the running application and delivers what queued
    // since it started. Called once, after the monitor observes it. lost runs
    // at most once, when the source can deliver nothing more; the message is
    // for the user.
    virtual void run(LostHandler lost) = 0;
};

} // namespace kestrelbay
