#include "simple_focus_monitor.h"

#include "core/quick_switch.h"

namespace kestrelbay {

std::shared_ptr<SimpleFocusMonitor> SimpleFocusMonitor::create(ActivationSource& source, const Clock& clock,
                                                               const DateFormatting& dates,
                                                               const TextComparison& text,
                                                               std::ostream& log) {
    return std::make_shared<SimpleFocusMonitor>(Key{}, source, clock, dates, text, log);
}

SimpleFocusMonitor::SimpleFocusMonitor(Key, ActivationSource& source, const Clock& clock,
                                       const DateFormatting& dates, const TextComparison& text,
                                       std::ostream& log)
    : source_(source), clock_(clock), text_(text), log_(log),
      timeOfDay_(dates.create(DateStyle::None, DateStyle::Medium)),
      csvTimestamp_(dates.create(DateStyle::Short, DateStyle::Medium)) {}

SimpleFocusMonitor::~SimpleFocusMonitor() {
    stopMonitoring();
}

void SimpleFocusMonitor::startMonitoring() {
    stopMonitoring();
    std::weak_ptr<SimpleFocusMonitor> weak = weak_from_this();
    observer = source_.addObserver([weak](const ActivationNotification& notification) {
        if (auto monitor = weak.lock())
            monitor->handleActivation(notification);
    });
    log_ << "Kestrelbay: Monitoring started\n" << std::flush;
}

void SimpleFocusMonitor::stopMonitoring() {
    if (!observer)
        return;
    source_.removeObserver(*observer);
    observer.reset();
}

void SimpleFocusMonitor::handleActivation(const ActivationNotification& notification) {
    if (!notification.application)
        return;
    const RunningApplication& app = *notification.application;
    std::string appName = recordedName(app);
    std::string bundleID = recordedIdentifier(app);
    const double now = clock_.now();
    // The window title and the process, if the desktop gave them, are not kept.
    const bool quick = isQuickSwitch(lastAppName, lastSwitchTime, appName, now, text_);

    records.push_front(FocusRecord{now, appName, std::move(bundleID), quick});
    while (records.size() > static_cast<std::size_t>(maxEvents))
        records.pop_back();
    lastAppName = appName;
    lastSwitchTime = now;

    log_ << "Kestrelbay: " << appName << (quick ? " *" : "") << '\n' << std::flush;
}

std::string SimpleFocusMonitor::displayLine(const FocusRecord& record) const {
    const std::string& time = timeOfDay_.text(record.timestamp);
    std::string line;
    line.reserve(time.size() + record.appName.size() + record.bundleID.size() + 24);
    line.append("[").append(time).append("] ").append(record.appName);
    if (record.isQuickSwitch)
        line.append(" *");
    line.append("\n   \u2514\u2500 ").append(record.bundleID);
    return line;
}

std::vector<std::string> SimpleFocusMonitor::eventLines() const {
    std::vector<std::string> lines;
    lines.reserve(records.size());
    for (const FocusRecord& record : records)
        lines.push_back(displayLine(record));
    return lines;
}

} // namespace kestrelbay
