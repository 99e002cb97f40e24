#pragma once

#include "platform/tray_hosts.h"

namespace kestrelbay {

// The notification area as the shell offers it: its taskbar window exists
// (Explorer's, or Wine's explorer's own) and the shell took our icon the last
// time it was added. Should Explorer not run yet at login, Kestrelbay starts
// without the tray and finds the taskbar when the layer asks again.
class Win32TrayHosts final : public TrayHosts {
  public:
    bool available() override;
    // What the last add of our icon came to. `changed` fires only when that
    // turns the answer round, so a shell that keeps refusing does not make
    // the receiver switch back and forth.
    void added(bool taken);

  private:
    bool refused_ = false;
};

} // namespace kestrelbay
