#pragma once

#include "test_desktop.h"

#include <string>

namespace kestrelbay::testing {

// A private session bus (dbus-daemon) with a desktop's panel on it: a
// StatusNotifierWatcher with a host, which is also the file chooser portal
// (scripts/lib/sni_watcher.py --portal), as scripts/lib/private_bus.py starts
// them. Both are stopped by pid.
class PanelBus {
  public:
    // The daemon's and the panel's output go to files in logDirectory.
    explicit PanelBus(const std::string& logDirectory);
    PanelBus(const PanelBus&) = delete;
    PanelBus& operator=(const PanelBus&) = delete;

    const std::string& address() const { return address_; }

    // Clicks the item of this label in the tray menu of the item registered
    // last. Empty once clicked, else what went wrong.
    std::string click(const std::string& label);
    // Exports through the tray menu of the item registered last and the save
    // dialog (Qt asks the portal with QT_QPA_PLATFORMTHEME=xdgdesktopportal).
    // Empty once the file is at path, else what went wrong.
    std::string exportThroughTray(const std::string& path);

  private:
    std::string logDirectory_;
    TestDesktop desktop_;
    std::string address_;
};

} // namespace kestrelbay::testing
