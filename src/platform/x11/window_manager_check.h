#pragma once

#include "x11_atoms.h"

#include <xcb/xcb.h>

namespace kestrelbay {

// The window that proves a window manager runs and publishes
// _NET_ACTIVE_WINDOW (EWMH's _NET_SUPPORTING_WM_CHECK, which names itself),
// or XCB_WINDOW_NONE. A check window left behind by a dead manager no longer
// exists, so a stale root property is not mistaken for a running one.
xcb_window_t activeWindowPublisher(xcb_connection_t* connection, const X11Atoms& atoms, xcb_window_t root);

} // namespace kestrelbay
