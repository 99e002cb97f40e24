#pragma once

#include <xcb/xcb.h>

#include <optional>

namespace kestrelbay {

// The atoms the watcher reads, interned once when it connects.
struct X11Atoms {
    xcb_atom_t activeWindow;      // _NET_ACTIVE_WINDOW
    xcb_atom_t clientList;        // _NET_CLIENT_LIST
    xcb_atom_t supported;         // _NET_SUPPORTED
    xcb_atom_t supportingWmCheck; // _NET_SUPPORTING_WM_CHECK
    xcb_atom_t wmPid;             // _NET_WM_PID
    xcb_atom_t utf8String;        // UTF8_STRING
    xcb_atom_t gtkApplicationId;  // _GTK_APPLICATION_ID
    xcb_atom_t kdeDesktopFile;    // _KDE_NET_WM_DESKTOP_FILE
    xcb_atom_t wmState;           // WM_STATE
    xcb_atom_t wmName;            // _NET_WM_NAME

    // Nothing when the server did not answer.
    static std::optional<X11Atoms> intern(xcb_connection_t* connection);
};

} // namespace kestrelbay
