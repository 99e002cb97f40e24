#pragma once

#include "platform/tray_hosts.h"

namespace kestrelbay {

// Windows always has a notification area: Explorer's, or Wine's own tray
// window. Should Explorer not run yet at login, the icon is added when its
// taskbar announces itself, so the answer never changes.
class Win32TrayHosts final : public TrayHosts {
  public:
    bool available() override;
};

} // namespace kestrelbay
