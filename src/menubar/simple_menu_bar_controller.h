#pragma once

#include "core/simple_focus_monitor.h"
#include "menubar/platform_services.h"

#include <QObject>

#include <memory>

namespace kestrelbay {

// Owns the monitor and, through the tray icon and its menu, everything the
// user reaches.
class SimpleMenuBarController : public QObject {
    Q_OBJECT

public:
    explicit SimpleMenuBarController(PlatformServices services);
    ~SimpleMenuBarController() override;

    std::shared_ptr<SimpleFocusMonitor> monitor;

private:
    PlatformServices services_;
};

} // namespace kestrelbay
