#include "core/simple_focus_monitor.h"

#include <algorithm>
#include <unordered_map>

namespace kestrelbay {

std::vector<std::pair<std::string, std::int64_t>> SimpleFocusMonitor::topApps() const {
    constexpr std::size_t limit = 5;
    // Canonically equivalent names are one application; the first spelling
    // met (the newest) is the one shown.
    std::unordered_map<std::string, std::size_t> slotOfName;
    std::vector<std::pair<std::string, std::int64_t>> counts;
    for (const FocusRecord& record : records) {
        auto [slot, inserted] = slotOfName.try_emplace(text_.canonical(record.appName), counts.size());
        if (inserted)
            counts.emplace_back(record.appName, 0);
        ++counts[slot->second].second;
    }
    std::stable_sort(counts.begin(), counts.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (counts.size() > limit)
        counts.resize(limit);
    return counts;
}

} // namespace kestrelbay
