#include "app_id_naming.h"

#include "safe_text.h"

namespace kestrelbay {

AppIdentity identityForAppId(DesktopEntryIndex& entries, std::string_view rawAppId) {
    const std::string appId = safeText(rawAppId, maxTextBytes);
    if (appId.empty())
        return {};
    std::optional<DesktopEntry> entry = entries.byId(appId);
    if (!entry)
        entry = entries.byIdIgnoringCase(appId);
    if (!entry)
        entry = entries.byStartupWmClass(appId);
    if (!entry)
        entry = entries.byStartupWmClassIgnoringCase(appId);
    if (entry)
        return AppIdentity{entry->name ? entry->name : std::optional<std::string>(entry->id), entry->id};
    return AppIdentity{appId, appId};
}

} // namespace kestrelbay
