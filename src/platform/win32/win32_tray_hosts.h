#pragma once

#include "platform/tray_hosts.h"

namespace kestrelbay {

// The notification area as the shell offers it: there until the shell
// refuses our icon. Its taskbar window is no sign: Wine's explorer makes it a
// moment after a program's first window, so asking for it at start races.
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
