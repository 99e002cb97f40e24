#pragma once

#include "platform/tray_hosts.h"

namespace kestrelbay::testing {

// A session whose tray the test turns on and off.
class FakeTrayHosts final : public TrayHosts {
  public:
    bool available() override {
        ++asked;
        return present;
    }
    // A host starts (or goes) and the session says so.
    void set(bool nowPresent) {
        present = nowPresent;
        if (changed)
            changed();
    }

    bool present = false;
    int asked = 0;
};

} // namespace kestrelbay::testing
