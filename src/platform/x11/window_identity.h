#pragma once

#include "platform/running_application.h"
#include "platform/desktop/desktop_entry_index.h"
#include "x11_atoms.h"

#include <xcb/xcb.h>

#include <optional>
#include <string>

namespace kestrelbay {

// Names the application of a window from its properties: _GTK_APPLICATION_ID,
// _KDE_NET_WM_DESKTOP_FILE, then WM_CLASS matched against desktop entries by
// file id and by StartupWMClass; failing that WM_CLASS itself, then the
// process name behind _NET_WM_PID.
class WindowIdentityResolver {
public:
    WindowIdentityResolver(xcb_connection_t* connection, const X11Atoms& atoms, DesktopEntryIndex& entries);

    // Nothing when the window no longer exists.
    std::optional<RunningApplication> resolve(xcb_window_t window);

private:
    std::optional<DesktopEntry> entryForWmClass(const std::string& instance, const std::string& className);
    std::optional<std::string> localProcessName(std::uint32_t pid, const std::optional<std::string>& machine) const;

    xcb_connection_t* connection_;
    const X11Atoms& atoms_;
    DesktopEntryIndex& entries_;
};

} // namespace kestrelbay
