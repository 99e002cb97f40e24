#include "focus_report.h"

#include "platform/desktop/app_id_naming.h"
#include "platform/desktop/process_name.h"
#include "platform/safe_text.h"

namespace kestrelbay {

namespace {

std::optional<RunningApplication> applicationOf(DesktopEntryIndex& entries, const FocusReport& report) {
    const std::string appId = safeText(report.appId, maxTextBytes);
    // The Shell names windows it could not match to an entry "window:N": a
    // different number for each window, so no name for an application.
    if (!appId.empty() && !appId.starts_with("window:")) {
        const std::string id(withoutDesktopSuffix(appId));
        std::string name = safeText(report.appName, maxTextBytes);
        if (!id.empty() && !name.empty())
            return RunningApplication{std::move(name), id};
        if (!id.empty())
            return identityForAppId(entries, id);
    }
    for (const std::string* candidate : {&report.sandboxedAppId, &report.wmClass})
        if (RunningApplication identity = identityForAppId(entries, *candidate); identity.bundleIdentifier)
            return identity;
    if (std::optional<std::string> process = processName(report.pid))
        return RunningApplication{std::move(process), std::nullopt};
    return std::nullopt;
}

} // namespace

std::optional<RunningApplication> identityForFocus(DesktopEntryIndex& entries, const FocusReport& report) {
    std::optional<RunningApplication> identity = applicationOf(entries, report);
    if (identity && report.pid > 0 && report.pid <= (1u << 22))
        identity->processIdentifier = report.pid;
    return identity;
}

std::optional<std::string> titleOfFocus(const FocusReport& report) {
    return cleanText(report.title);
}

} // namespace kestrelbay
