#pragma once

#include "desktop_entry_index.h"
#include "platform/running_application.h"

#include <optional>
#include <string_view>

namespace kestrelbay {

// Names the application behind a Wayland app id (or an Xwayland window's
// WM_CLASS class, which compositors hand out as its app id): the desktop
// entry <appId>.desktop, then the same id in any letter case, then an entry
// whose StartupWMClass is the id (exactly, then in any case). The entry's
// localized Name and file id; failing all that, the app id as both. An empty
// id names nothing. The id is untrusted and is cleaned here.
RunningApplication identityForAppId(DesktopEntryIndex& entries, std::string_view appId);

// The same lookups without the fallback: nothing when no entry matches, so
// that a caller can try another id first.
std::optional<RunningApplication> desktopEntryForAppId(DesktopEntryIndex& entries, std::string_view appId);

} // namespace kestrelbay
