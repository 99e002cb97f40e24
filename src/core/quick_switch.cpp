#include "quick_switch.h"

namespace kestrelbay {

std::string recordedName(const RunningApplication& application) {
    return application.localizedName.value_or("Unknown");
}

std::string recordedIdentifier(const RunningApplication& application) {
    return application.bundleIdentifier.value_or("unknown.app");
}

bool isQuickSwitch(const std::optional<std::string>& lastAppName, std::optional<double> lastSwitchTime,
                   const std::string& appName, double now, const TextComparison& text) {
    if (!lastSwitchTime || !lastAppName || text.same(*lastAppName, appName))
        return false;
    return now - *lastSwitchTime < quickSwitchThreshold;
}

} // namespace kestrelbay
