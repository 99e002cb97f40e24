#pragma once

#include "platform/desktop/toplevel_table.h"
#include "platform/running_application.h"
#include "platform/wayland/toplevel_tracker.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kestrelbay {

// The state of COSMIC's toplevels, turned into application activations. No
// Wayland calls: the source feeds it the events of ext-foreign-toplevel-list
// (identity) and of cosmic-toplevel-info (state) in the order they arrive.
//
// What the compositor sends takes effect at the toplevel's `done` on the ext
// handle, which cosmic-comp sends after the title, app id and state of that
// toplevel; `zcosmic_toplevel_info_v1.done` closes a batch of changes to
// several toplevels and settles whatever is still waiting. Each toplevel's
// changes count at its own `done`, so a steal inside one batch is seen. An
// activation is a false→true change of a toplevel that is activated and not
// minimised; several toplevels may claim activated at once. Every activation
// is delivered, also one of the application delivered last: dropping those
// is the source's business.
class CosmicToplevelTracker : public ToplevelTracker {
  public:
    CosmicToplevelTracker(Namer namer, Deliver deliver);

    // ext_foreign_toplevel_list_v1 and the ext handle, by the ext handle.
    void created(Handle handle);
    void appId(Handle handle, std::string_view bytes);
    void title(Handle handle, std::string_view bytes);
    void done(Handle handle);
    void closed(Handle handle);
    // The state of the toplevel's cosmic handle.
    void state(Handle handle, bool activated, bool minimized);
    // zcosmic_toplevel_info_v1.done.
    void batchDone();

    // Whether every toplevel has had its state: what the compositor sends
    // after a bind is complete then.
    bool statesKnown() const { return awaitingState_.empty(); }

  private:
    // What arrived for a toplevel and takes effect at its next `done`.
    struct Pending {
        std::optional<std::string> appId;
        std::optional<std::string> title;
        std::optional<bool> active;
    };

    Pending* pendingFor(Handle handle);
    void apply(Handle handle, Pending changes);

    std::vector<std::pair<Handle, Pending>> pending_; // in the order changes began
    std::unordered_set<Handle> awaitingState_;
};

} // namespace kestrelbay
