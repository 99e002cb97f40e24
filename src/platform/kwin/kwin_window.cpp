#include "kwin_window.h"

#include "platform/desktop/app_id_naming.h"
#include "platform/desktop/process_name.h"
#include "platform/safe_text.h"

#include <string_view>

namespace kestrelbay {
namespace {

// KWin takes desktopFileName from the client: usually a bare id, sometimes
// with its suffix or as a path.
std::string_view desktopFileId(std::string_view value) {
    if (const std::size_t slash = value.rfind('/'); slash != std::string_view::npos)
        value.remove_prefix(slash + 1);
    return withoutDesktopSuffix(value);
}

// The desktop entry, the class, the desktop file name, the process name: the first that names it.
RunningApplication applicationOf(DesktopEntryIndex& entries, const KWinWindow& window) {
    const std::string desktopFile = safeText(desktopFileId(window.desktopFileName), maxTextBytes);
    const std::string resourceClass = safeText(window.resourceClass, maxTextBytes);
    for (const std::string* appId : {&desktopFile, &resourceClass})
        if (!appId->empty())
            if (std::optional<RunningApplication> identity = desktopEntryForAppId(entries, *appId))
                return *identity;
    for (const std::string* appId : {&resourceClass, &desktopFile})
        if (!appId->empty())
            return RunningApplication{*appId, *appId};
    return RunningApplication{processName(window.pid), std::nullopt};
}

} // namespace

RunningApplication identityForKWinWindow(DesktopEntryIndex& entries, const KWinWindow& window) {
    RunningApplication identity = applicationOf(entries, window);
    if (!window.pidClaimedByClient && window.pid > 0 && window.pid <= (1u << 22))
        identity.processIdentifier = window.pid;
    return identity;
}

std::optional<std::string> titleOfKWinWindow(const KWinWindow& window) {
    return cleanText(window.caption);
}

} // namespace kestrelbay
