#pragma once

#include "platform/desktop/toplevel_table.h"
#include "platform/running_application.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrelbay {

// The state of the compositor's toplevels as wlr-foreign-toplevel-management
// reports them, turned into application activations. No Wayland calls: the
// source feeds it the events in the order they arrive.
//
// Every `state` event counts as it comes: inside one compositor command
// A→B→A arrives as four state events followed by the `done`s, and reading
// states only at `done` would lose B. An activation is a false→true change of
// a toplevel's activated flag; several toplevels may claim it at once. A new
// toplevel's activation waits for its first `done`, since its app id may
// follow the state, and everything queued behind it waits too, so that the
// order holds. Every activation is delivered, also one of the application
// delivered last: dropping those is the source's business.
class ForeignToplevelTracker {
  public:
    using Handle = ToplevelTable::Handle;
    // The application behind an app id (already cleaned; may be empty).
    using Namer = std::function<RunningApplication(const std::string& appId)>;
    using Deliver = std::function<void(const RunningApplication&)>;

    ForeignToplevelTracker(Namer namer, Deliver deliver);

    void created(Handle handle);
    void appId(Handle handle, std::string_view bytes);
    void title(Handle handle, std::string_view bytes);
    void activated(Handle handle, bool isActivated);
    void done(Handle handle);
    void closed(Handle handle);
    // The burst the compositor sends on bind is over: the application active
    // now, returned, is where we start from, not an activation.
    std::optional<RunningApplication> startupComplete();

    std::size_t toplevelCount() const { return toplevels_.size(); }
    // What is known of a toplevel, for tests and diagnostics.
    std::optional<std::string> appIdOf(Handle handle) const { return toplevels_.appIdOf(handle); }
    std::optional<std::string> titleOf(Handle handle) const { return toplevels_.titleOf(handle); }

  private:
    struct Pending {
        Handle handle;
        std::optional<std::string> appId; // known once its toplevel is described
    };

    void flush();

    Namer namer_;
    Deliver deliver_;
    ToplevelTable toplevels_; // described: its first `done` has arrived
    std::deque<Pending> pending_;
    bool starting_ = true;
};

} // namespace kestrelbay
