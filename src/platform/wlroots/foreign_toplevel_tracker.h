#pragma once

#include "platform/desktop/toplevel_table.h"
#include "platform/wayland/toplevel_tracker.h"

#include <cstdint>
#include <deque>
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
// states only at `done` would lose B. A new toplevel's activation waits for its
// first `done`, since its app id may follow the state, and everything queued
// behind it waits too, so that the order holds. Every activation is
// delivered, also one of the application delivered last: dropping those is
// the source's business.
//
// What counts as an activation is decided in one place, state(), for every
// compositor's way of reporting it:
// - a toplevel is active when marked activated and not minimised (a
//   minimised window that a compositor leaves marked activated is behind
//   the others, and its restoring must count);
// - it becomes the front when it turns active, or when a state marks it
//   activated while another is the front (compositors that leave the last
//   window marked activated under a panel, or mark one per workspace, never
//   clear it, so its return sends no change);
// - a state that repeats the front's own (Hyprland re-sends both windows'
//   at every change) is nothing, and so is no window active at all (focus on
//   a panel, an empty workspace): coming back to the same window is then no
//   switch either, by the source's rule.
class ForeignToplevelTracker : public ToplevelTracker {
  public:
    ForeignToplevelTracker(Namer namer, Deliver deliver);

    void created(Handle handle);
    void appId(Handle handle, std::string_view bytes);
    void title(Handle handle, std::string_view bytes);
    // One `state` event: whether it lists activated and minimised.
    void state(Handle handle, bool activated, bool minimized);
    void done(Handle handle);
    void closed(Handle handle);

  private:
    struct Pending {
        Handle handle;
        std::optional<std::string> appId; // known once its toplevel is described
        std::string title;                // as it was then
    };

    void describe(Pending& entry, const ToplevelTable::Toplevel& toplevel);
    void flush();

    // toplevels_' `activated` flag is "active" here: activated and not minimised.
    std::deque<Pending> pending_;
    std::optional<Handle> front_; // the toplevel activated last, while it is active
};

} // namespace kestrelbay
