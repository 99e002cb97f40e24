#pragma once

#include "child_process.h"
#include "test_desktop.h"

#include <string>
#include <vector>

namespace kestrelbay::testing {

// A private X server (Xvfb on a display it picks itself) and, on request, a
// window manager (openbox) and a tray host (trayer or stalonetray) on it, as
// scripts/lib/virtual_desktop.py starts them. Everything is stopped by pid on
// destruction.
class X11Session {
  public:
    // logDirectory receives the output of the programs it starts;
    // serverArguments go to Xvfb (e.g. "-extension", "X-Resource").
    explicit X11Session(std::string logDirectory, const std::vector<std::string>& serverArguments = {});
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    const std::string& display() const { return display_; }
    // Options that put a program, Qt ones included, on this display, with
    // its output in logFile.
    ChildProcess::Options clientOptions(const std::string& logFile) const;

    // Starts openbox and returns once it publishes _NET_ACTIVE_WINDOW support.
    void startWindowManager();
    // Starts a tray host and returns once it holds the system tray selection.
    void startTray();
    // Kills openbox (SIGKILL: no chance to tidy up) and reaps it.
    void killWindowManager();
    // Ends the X server, which cuts every client's connection.
    void stopServer();

  private:
    std::string logDirectory_;
    TestDesktop desktop_;
    std::string display_;
};

} // namespace kestrelbay::testing
