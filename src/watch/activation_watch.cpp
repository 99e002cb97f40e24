#include "activation_watch.h"

#include "core/quick_switch.h"
#include "watch_lines.h"

#include <utility>

namespace kestrelbay {

ActivationWatch::ActivationWatch(ActivationSource& source, const Clock& clock, const TextComparison& text,
                                 const ProcessReader& processes, std::ostream& out, Format format,
                                 std::function<void()> outputClosed)
    : source_(source), token_(source.addObserver([this](const ActivationNotification& n) { handle(n); })),
      clock_(clock), text_(text), processes_(processes), out_(out), format_(format),
      outputClosed_(std::move(outputClosed)) {}

ActivationWatch::~ActivationWatch() {
    source_.removeObserver(token_);
}

void ActivationWatch::handle(const ActivationNotification& notification) {
    if (!notification.application)
        return;
    const RunningApplication& application = *notification.application;
    const double now = clock_.now();
    // The mark follows the tray's rule exactly, names' fallbacks included.
    const std::string name = recordedName(application);
    WatchEvent event;
    event.time = localTimeOf(now);
    event.name = application.localizedName;
    event.id = application.bundleIdentifier;
    event.quickSwitch = isQuickSwitch(lastAppName_, lastSwitchTime_, name, now, text_);
    event.pid = application.processIdentifier;
    if (event.pid)
        event.process = processes_.inspect(*event.pid);
    event.title = notification.windowTitle;
    lastAppName_ = name;
    lastSwitchTime_ = now;

    out_ << (format_ == Format::Json ? jsonLine(event) : textLine(event)) << '\n' << std::flush;
    if (!out_ && outputClosed_)
        std::exchange(outputClosed_, nullptr)();
}

} // namespace kestrelbay
