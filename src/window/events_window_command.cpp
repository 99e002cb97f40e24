#include "events_window_command.h"

namespace kestrelbay {

std::unique_ptr<FocusWindow> createEventsWindow(std::weak_ptr<SimpleFocusMonitor> monitor,
                                                const ExportServices& services) {
    auto window = std::make_unique<FocusWindow>(std::move(monitor), services);
    window->setupUI();
    window->startRefreshTimer();
    return window;
}

void presentEventsWindow(std::unique_ptr<FocusWindow>& eventsWindow,
                         std::weak_ptr<SimpleFocusMonitor> monitor, const ExportServices& services) {
    // A closed window is never shown again: it would come back with a stopped timer.
    if (!eventsWindow || !eventsWindow->isVisible())
        eventsWindow = createEventsWindow(std::move(monitor), services);
    eventsWindow->show();
    eventsWindow->raise();
    eventsWindow->activateWindow();
}

} // namespace kestrelbay
