#include "report_text.h"

#include "ui/texts.h"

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
    out.append(texts::reportTopApps);
    const std::size_t shown = std::min(ranked.size(), namedApps);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0)
            out.append(", ");
        out.append(ranked[i].first).append(" (").append(std::to_string(ranked[i].second)).append(")");
    }
}

void appendEventList(std::string& out, const std::vector<std::string>& lines) {
    if (lines.empty()) {
        out.append(texts::reportNoEvents);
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
    std::string out = texts::reportHeading;
    out.append(std::to_string(monitor.records.size()));
    appendTopApps(out, monitor.topApps());
    out.append(texts::reportNote);
    out.append(texts::reportListHeading);
    for (std::size_t i = 0; i < ruleLength; ++i)
        out.append(texts::reportRule);
    out.push_back('\n');
    appendEventList(out, monitor.eventLines());
    return out;
}

} // namespace kestrelbay
