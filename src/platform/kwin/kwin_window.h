#pragma once

#include "platform/running_application.h"
#include "platform/desktop/desktop_entry_index.h"

#include <cstdint>
#include <string>

namespace kestrelbay {

// What our KWin script reports about a window, as KWin describes it.
struct KWinWindow {
    std::string resourceClass;   // Wayland: the app id; Xwayland: WM_CLASS class (lower-cased by KWin 5)
    std::string resourceName;    // Xwayland: WM_CLASS instance
    std::string desktopFileName; // the desktop entry id KWin matched; empty for most Xwayland windows
    std::string caption;
    std::uint32_t pid = 0;       // 0 when KWin does not know it
};

// Names the window's application: the desktop entry named by
// desktopFileName, then resourceClass taken as an app id (which also finds
// StartupWMClass in any case, for Xwayland's lower-cased class); failing
// that the class or desktop file name itself, then the process name.
RunningApplication identityForKWinWindow(DesktopEntryIndex& entries, const KWinWindow& window);

} // namespace kestrelbay
