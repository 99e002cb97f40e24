#pragma once

#include "core/simple_focus_monitor.h"
#include "export/export_services.h"
#include "window/focus_window.h"

#include <memory>

namespace kestrelbay {

// A new events window, built and refreshing, not yet shown.
std::unique_ptr<FocusWindow> createEventsWindow(std::weak_ptr<SimpleFocusMonitor> monitor,
                                                const ExportServices& services);

// Brings the events window to the front. A window on screen is reused as it
// is; when there is none, or it was closed, a new one takes its place and the
// old one is destroyed.
void presentEventsWindow(std::unique_ptr<FocusWindow>& eventsWindow,
                         std::weak_ptr<SimpleFocusMonitor> monitor, const ExportServices& services);

} // namespace kestrelbay
