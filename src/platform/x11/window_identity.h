#pragma once

#include "platform/desktop/desktop_entry_index.h"
#include "platform/running_application.h"
#include "property_reader.h"
#include "x11_atoms.h"

#include <xcb/xcb.h>

#include <optional>
#include <string>

namespace kestrelbay {

// Names the application of a window from its properties: _GTK_APPLICATION_ID,
// _KDE_NET_WM_DESKTOP_FILE, then WM_CLASS matched against desktop entries by
// file id and by StartupWMClass; failing that WM_CLASS itself, then the
// process name behind _NET_WM_PID. The process is the X server's record of
// the window's client, as trustedClientPid() decides.
class WindowIdentityResolver {
  public:
    // serverReportsPids: whether the server answers QueryClientIds (X-Resource 1.2).
    WindowIdentityResolver(xcb_connection_t* connection, const X11Atoms& atoms, DesktopEntryIndex& entries,
                           bool serverReportsPids);

    // Nothing when the window no longer exists.
    std::optional<RunningApplication> resolve(xcb_window_t window);
    // The window's title now; nothing when it has none or is gone.
    std::optional<std::string> title(xcb_window_t window);

  private:
    RunningApplication name(const PropertyValue& gtk, const PropertyValue& kde,
                            const PropertyValue& wmClassValue, const PropertyValue& pid,
                            const std::optional<std::string>& machine);
    std::optional<DesktopEntry> entryForWmClass(const std::string& instance, const std::string& className);
    std::optional<std::string> localProcessName(std::uint32_t pid,
                                                const std::optional<std::string>& machine) const;

    xcb_connection_t* connection_;
    const X11Atoms& atoms_;
    DesktopEntryIndex& entries_;
    bool serverReportsPids_;
    std::string hostName_;
};

} // namespace kestrelbay
