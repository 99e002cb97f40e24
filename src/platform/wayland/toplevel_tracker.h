#pragma once

#include "platform/desktop/toplevel_table.h"
#include "platform/running_application.h"
#include "platform/wayland/toplevel_report.h"

#include <cstddef>
#include <optional>
#include <string>

namespace kestrelbay {

// What the tracker of every toplevel protocol keeps alike: the toplevels,
// where activations go, and the burst after the bind, in which nothing is
// an activation. How a protocol's events become activations is the
// protocol's own tracker's.
class ToplevelTracker {
  public:
    using Handle = ToplevelTable::Handle;
    using Namer = ToplevelReport::Namer;
    using Deliver = ToplevelReport::Deliver;

    // The burst the compositor sends on bind is over: the application active
    // now, returned, is where we start from, not an activation.
    std::optional<RunningApplication> startupComplete();

    std::size_t toplevelCount() const { return toplevels_.size(); }
    // What is in effect for a toplevel, for tests and diagnostics.
    std::optional<std::string> appIdOf(Handle handle) const { return toplevels_.appIdOf(handle); }
    std::optional<std::string> titleOf(Handle handle) const { return toplevels_.titleOf(handle); }
    // The toplevels as far as known; activated there means activated and not minimised.
    const ToplevelTable& toplevels() const { return toplevels_; }

  protected:
    ToplevelTracker(Namer namer, Deliver deliver);
    ~ToplevelTracker() = default;
    ToplevelTracker(const ToplevelTracker&) = delete;
    ToplevelTracker& operator=(const ToplevelTracker&) = delete;

    ToplevelReport report_;
    ToplevelTable toplevels_;
    bool starting_ = true; // until startupComplete()
};

} // namespace kestrelbay
