#pragma once

#include <functional>

namespace kestrelbay {

// Whether the session has somewhere to show a tray icon. Asked without
// creating a tray icon: Qt 6.4 asks the bus once, at its first tray icon,
// and keeps that answer for the life of the process, so a host that starts
// later would never be used.
class TrayHosts {
  public:
    TrayHosts() = default;
    TrayHosts(const TrayHosts&) = delete;
    TrayHosts& operator=(const TrayHosts&) = delete;
    virtual ~TrayHosts() = default;

    // A StatusNotifier host is registered, or an XEmbed tray runs on our X display.
    virtual bool available() = 0;
    // Called when a host may have come or gone; the receiver asks available() again.
    std::function<void()> changed;
};

} // namespace kestrelbay
