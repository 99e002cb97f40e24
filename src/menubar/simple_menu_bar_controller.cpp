#include "simple_menu_bar_controller.h"

namespace kestrelbay {

SimpleMenuBarController::SimpleMenuBarController(PlatformServices services)
    : monitor(SimpleFocusMonitor::create(services.activations, services.clock, services.dates, services.log)),
      services_(services) {
    monitor->startMonitoring();
}

SimpleMenuBarController::~SimpleMenuBarController() { monitor->stopMonitoring(); }

} // namespace kestrelbay
