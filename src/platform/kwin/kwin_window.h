#pragma once

#include "platform/desktop/desktop_entry_index.h"
#include "platform/running_application.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrelbay {

// What our KWin script reports about a window, as KWin describes it.
struct KWinWindow {
    std::string resourceClass;   // Wayland: the app id; Xwayland: WM_CLASS class (lower-cased by KWin 5)
    std::string resourceName;    // Xwayland: WM_CLASS instance
    std::string desktopFileName; // the desktop entry id KWin matched; empty for most Xwayland windows
    std::string caption;
    std::uint32_t pid = 0;           // 0 when KWin does not know it
    bool pidClaimedByClient = false; // KWin took pid from the client's own _NET_WM_PID (an Xwayland window)
};

// Names the window's application: the desktop entry named by
// desktopFileName, then resourceClass taken as an app id (which also finds
// StartupWMClass in any case, for Xwayland's lower-cased class); failing
// that the class or desktop file name itself, then the process name.
// The process is KWin's pid when KWin knows it from the kernel (the
// Wayland client's socket), never an X11 client's claim.
RunningApplication identityForKWinWindow(DesktopEntryIndex& entries, const KWinWindow& window);

// The window's caption, cleaned and capped; nothing when it has none.
std::optional<std::string> titleOfKWinWindow(const KWinWindow& window);

} // namespace kestrelbay
