#pragma once

#include <string>
#include <string_view>

namespace kestrelbay {

// What the login session says about itself, read once from the environment.
struct SessionEnvironment {
    std::string sessionType;         // XDG_SESSION_TYPE
    std::string waylandDisplay;      // WAYLAND_DISPLAY
    std::string display;             // DISPLAY
    std::string currentDesktop;      // XDG_CURRENT_DESKTOP, a ':'-separated list
    std::string runtimeDirectory{};  // XDG_RUNTIME_DIR: private files and the user's bus socket live there
    std::string sessionBusAddress{}; // DBUS_SESSION_BUS_ADDRESS

    static SessionEnvironment fromProcess();

    // In a Wayland session DISPLAY, if set, is only Xwayland.
    bool isWayland() const;
    // Whether one of the names in XDG_CURRENT_DESKTOP is desktop, ignoring case.
    bool desktopIs(std::string_view desktop) const;
    // Whether the session names a bus, or the user's bus socket is in the
    // runtime folder. Anything else would make libdbus try to launch a bus
    // of its own.
    bool sessionBusExpected() const;
};

} // namespace kestrelbay
