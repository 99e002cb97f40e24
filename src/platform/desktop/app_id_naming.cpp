#include "app_id_naming.h"

#include "safe_text.h"

namespace kestrelbay {

std::optional<AppIdentity> desktopEntryForAppId(DesktopEntryIndex& entries, std::string_view rawAppId) {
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
    return AppIdentity{entry->name ? entry->name : std::optional<std::string>(entry->id), entry->id};
}

AppIdentity identityForAppId(DesktopEntryIndex& entries, std::string_view rawAppId) {
    if (std::optional<AppIdentity> identity = desktopEntryForAppId(entries, rawAppId))
        return *identity;
    const std::string appId = safeText(rawAppId, maxTextBytes);
    if (appId.empty())
        return {};
    return AppIdentity{appId, appId};
}

} // namespace kestrelbay
