#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>

namespace kestrelbay::testing {

struct ScreenPoint {
    int x = 0;
    int y = 0;
};

// Read-only questions about the windows on an X display, asked afresh each time.
class XWindowQueries {
  public:
    explicit XWindowQueries(xcb_connection_t* connection);

    // The centre of the icon that the process docked into a tray panel.
    std::optional<ScreenPoint> dockedIcon(pid_t pid);
    // That icon's window: a click relative to it lands even if the panel moves the icon.
    std::optional<xcb_window_t> dockedIconWindow(pid_t pid);
    // The process's viewable override-redirect top-level windows: its popups.
    std::set<xcb_window_t> popups(pid_t pid);
    // The process's viewable windows that the window manager lists as managed: its windows.
    std::set<xcb_window_t> managedWindows(pid_t pid);

  private:
    xcb_atom_t atom(const char* name);
    std::optional<std::uint32_t> cardinal(xcb_window_t window, xcb_atom_t property);
    std::string wmClassInstance(xcb_window_t window);
    std::optional<xcb_window_t> findOwnedWindow(xcb_window_t window, pid_t pid, bool insidePanel);

    xcb_connection_t* connection_;
    xcb_window_t root_;
};

} // namespace kestrelbay::testing
