#pragma once

#include "child_process.h"
#include "x_window_queries.h"

#include <xcb/xcb.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kestrelbay::testing {

// Polls a condition until it holds or the limit passes; the limit only
// keeps a broken run from hanging.
bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(20));

// A private X server on a display it picks itself (-displayfd), with
// openbox and, on request, a trayer panel as the tray host. Its processes
// are stopped by pid, newest first.
class TrayDesktop {
  public:
    // workDirectory holds the home folder and the logs of the programs.
    explicit TrayDesktop(std::string workDirectory);
    ~TrayDesktop();
    TrayDesktop(const TrayDesktop&) = delete;
    TrayDesktop& operator=(const TrayDesktop&) = delete;

    // Empty when the server and the window manager are up.
    const std::string& error() const { return error_; }
    bool startTray();

    // Environment for a program on this desktop, with a home of its own.
    std::map<std::string, std::string> environment() const;
    // Runs a helper such as xdotool to its end; true when it succeeded.
    bool run(const std::vector<std::string>& argv);
    XWindowQueries& windows() { return *windows_; }

  private:
    bool startServer();

    std::string workDirectory_;
    std::string display_;
    std::string error_;
    std::vector<std::unique_ptr<ChildProcess>> processes_;
    xcb_connection_t* connection_ = nullptr;
    std::unique_ptr<XWindowQueries> windows_;
};

} // namespace kestrelbay::testing
