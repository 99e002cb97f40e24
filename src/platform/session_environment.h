#pragma once

#include <string>
#include <string_view>

namespace kestrelbay {

// What the login session says about itself, read once from the environment.
struct SessionEnvironment {
    std::string sessionType;    // XDG_SESSION_TYPE
    std::string waylandDisplay; // WAYLAND_DISPLAY
    std::string display;        // DISPLAY
    std::string currentDesktop; // XDG_CURRENT_DESKTOP, a ':'-separated list

    static SessionEnvironment fromProcess();

    // In a Wayland session DISPLAY, if set, is only Xwayland.
    bool isWayland() const;
    // Whether one of the names in XDG_CURRENT_DESKTOP is desktop, ignoring case.
    bool desktopIs(std::string_view desktop) const;
};

} // namespace kestrelbay
