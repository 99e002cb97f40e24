#pragma once

#include "child_process.h"

#include <string>
#include <vector>

namespace kestrelbay::testing {

// Native Wayland windows that pose as other applications: one
// wayland_test_client, driven through its stdin and stdout.
class WaylandWindows {
  public:
    WaylandWindows(const std::vector<std::string>& environment, const std::string& logFile);
    ~WaylandWindows();
    WaylandWindows(const WaylandWindows&) = delete;
    WaylandWindows& operator=(const WaylandWindows&) = delete;

    // Opens a toplevel with this app id ("-" for none) and title (no spaces in
    // either: the name is the first word of the command), and
    // returns once the compositor has mapped it.
    void open(const std::string& name, const std::string& appId, const std::string& title);
    // The client's process, which every window of it shares.
    pid_t pid() const { return process_.pid(); }

  private:
    void waitForLine(const std::string& line);

    int input_ = -1;
    int output_ = -1;
    std::string buffer_;
    ChildProcess process_;
};

} // namespace kestrelbay::testing
