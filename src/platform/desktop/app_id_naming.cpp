#include "app_id_naming.h"

#include "platform/safe_text.h"

namespace kestrelbay {

std::optional<RunningApplication> desktopEntryForAppId(DesktopEntryIndex& entries,
                                                       std::string_view rawAppId) {
    const std::string appId = safeText(rawAppId, maxTextBytes);
    if (appId.empty())
        return std::nullopt;
    std::optional<DesktopEntry> entry = entries.byId(appId);
    if (!entry)
        entry = entries.byIdIgnoringCase(appId);
    if (!entry)
        entry = entries.byStartupWmClass(appId);
    if (!entry)
        entry = entries.byStartupWmClassIgnoringCase(appId);
    if (!entry)
        return std::nullopt;
    return RunningApplication{entry->name ? entry->name : std::optional<std::string>(entry->id), entry->id};
}

RunningApplication identityForAppId(DesktopEntryIndex& entries, std::string_view rawAppId) {
    if (std::optional<RunningApplication> identity = desktopEntryForAppId(entries, rawAppId))
        return *identity;
    const std::string appId = safeText(rawAppId, maxTextBytes);
    if (appId.empty())
        return {};
    return RunningApplication{appId, appId};
}

} // namespace kestrelbay
