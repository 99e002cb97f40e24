#include "report_text.h"

#include <algorithm>
#include <cstddef>

namespace kestrelbay {
namespace {

// The header names no more than three applications, however many topApps ranks.
constexpr std::size_t namedApps = 3;
constexpr std::size_t ruleLength = 60;

void appendTopApps(std::string& out, const std::vector<std::pair<std::string, std::int64_t>>& ranked) {
    if (ranked.empty())
        return;
    out.append("  \u2022  Top Apps: ");
    const std::size_t shown = std::min(ranked.size(), namedApps);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0)
            out.append(", ");
        out.append(ranked[i].first).append(" (").append(std::to_string(ranked[i].second)).append(")");
    }
}

void appendEventList(std::string& out, const std::vector<std::string>& lines) {
    if (lines.empty()) {
        out.append("No events recorded yet.\nSwitch between apps to see focus changes here.");
        return;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out.push_back('\n');
        out.append(lines[i]);
    }
}

} // namespace

std::string reportText(const SimpleFocusMonitor& monitor) {
    std::string out = "STATISTICS\nTotal Events: ";
    out.append(std::to_string(monitor.records.size()));
    appendTopApps(out, monitor.topApps());
    out.append("\nNote: Events are not saved to disk \u2014 export before quitting.\n");
    out.append("\nFOCUS EVENTS  (* = quick switch under 2s)\n");
    for (std::size_t i = 0; i < ruleLength; ++i)
        out.append("\u2500");
    out.push_back('\n');
    appendEventList(out, monitor.eventLines());
    return out;
}

} // namespace kestrelbay
