#pragma once

#include "x11_atoms.h"
#include "xcb_handles.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kestrelbay {

// A connection of our own to an X display, set up for watching it: the root
// window of the display's screen selected for the events asked for, the atoms
// interned once, and whether the server can say which process a client is.
class X11Connection {
  public:
    // Nothing, and a reason in error, when the display cannot be used.
    static std::optional<X11Connection> open(const char* displayName, std::uint32_t rootEvents,
                                             std::string& error);

    xcb_connection_t* get() const { return connection_.get(); }
    xcb_window_t root() const { return root_; }
    const X11Atoms& atoms() const { return atoms_; }
    // Whether the server answers QueryClientIds (X-Resource 1.2).
    bool serverReportsPids() const { return serverReportsPids_; }
    // Why the connection cannot be used any more; nothing while it can.
    std::optional<std::string> failure() const;

  private:
    X11Connection(XcbConnection connection, xcb_window_t root, const X11Atoms& atoms, bool serverReportsPids);

    XcbConnection connection_;
    xcb_window_t root_;
    X11Atoms atoms_;
    bool serverReportsPids_;
};

} // namespace kestrelbay
