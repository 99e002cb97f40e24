#pragma once

#include "child_process.h"
#include "test_desktop.h"

#include <string>

namespace kestrelbay::testing {

// A private headless sway (with Xwayland on request) that the test starts
// and stops by pid, as scripts/lib/wayland_desktops.py starts it: as nobody,
// in a 0700 runtime folder of its own.
class SwaySession {
  public:
    struct Options {
        bool xwayland = false;
    };

    SwaySession(std::string logDirectory, Options options);
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // The compositor's socket as an absolute path, good for WAYLAND_DISPLAY.
    std::string waylandSocket() const { return waylandSocket_; }
    // Xwayland's display, or empty without it.
    const std::string& xDisplay() const { return xDisplay_; }
    // The environment of a client of this session: the Wayland and X
    // displays, a Wayland session as a login manager would describe it.
    std::vector<std::string> clientEnvironment() const;

    // Runs one sway command line (commands separated by ';' run as one) and
    // returns whether sway reported success for all of them.
    bool command(const std::string& commands);
    // Ends sway at once, as a crash would.
    void kill();

  private:
    std::string logDirectory_;
    TestDesktop desktop_;
    std::string waylandSocket_;
    std::string ipcSocket_;
    std::string xDisplay_;
};

} // namespace kestrelbay::testing
