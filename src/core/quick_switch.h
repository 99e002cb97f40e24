#pragma once

#include "platform/running_application.h"
#include "platform/text_comparison.h"

#include <optional>
#include <string>

namespace kestrelbay {

// A switch under this many seconds after the previous activation, to an
// application with another name, is a quick switch.
inline constexpr double quickSwitchThreshold = 2.0;

// The name an activation is recorded and compared under: the application's
// display name, "Unknown" when it has none.
std::string recordedName(const RunningApplication& application);
// Its identifier, "unknown.app" when it has none.
std::string recordedIdentifier(const RunningApplication& application);

// Whether an activation of appName at now is a quick switch after the last
// recorded activation (none before the first). Names are compared as Unicode
// text; a clock set back makes the interval negative, which counts.
bool isQuickSwitch(const std::optional<std::string>& lastAppName, std::optional<double> lastSwitchTime,
                   const std::string& appName, double now, const TextComparison& text);

} // namespace kestrelbay
