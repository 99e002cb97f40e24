#pragma once

#include "platform/wayland/toplevel_protocol.h"

namespace kestrelbay {

// wlr-foreign-toplevel-management (zwlr_foreign_toplevel_manager_v1), what
// the wlroots family offers (sway, Hyprland, labwc, river, Wayfire, niri,
// Mir, ...): each toplevel's title, app id and state, read by a
// ForeignToplevelTracker, and its activate request for our own windows.
extern const ToplevelProtocol wlrootsToplevels;

} // namespace kestrelbay
