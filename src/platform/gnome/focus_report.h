#pragma once

#include "platform/desktop/desktop_entry_index.h"
#include "platform/running_application.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrelbay {

// What our GNOME Shell extension says about the window that has the focus.
// Every field comes from other programs (the Shell, the window's client) and
// is untrusted; empty texts and pid 0 mean "not known".
struct FocusReport {
    std::string appId;   // Shell.App id: a desktop-file id, or "window:N" for a window without an entry
    std::string appName; // Shell.App name, localized by the Shell
    std::string wmClass; // the Wayland app_id, or WM_CLASS of an Xwayland window
    std::string sandboxedAppId;
    std::string title;
    std::uint32_t pid = 0;
};

// The application of the focused window: the Shell's own match to a desktop
// entry first, then the sandboxed app id and the window class through our
// desktop entries, then the process name. Nothing when the report names no
// window at all (the focus left every window). The process is the Shell's
// (mutter knows a Wayland client from its socket and an X11 one from the
// X server's record, not from the client's word).
std::optional<RunningApplication> identityForFocus(DesktopEntryIndex& entries, const FocusReport& report);

// The focused window's title, cleaned and capped; nothing when it has none.
std::optional<std::string> titleOfFocus(const FocusReport& report);

} // namespace kestrelbay
