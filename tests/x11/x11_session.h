#pragma once

#include "child_process.h"

#include <string>

namespace kestrelbay::testing {

// A private X server (Xvfb on a display it picks itself) and, on request, a
// window manager (openbox) on it. Everything is stopped by pid on destruction.
class X11Session {
public:
    // logDirectory receives the server's and the manager's output.
    explicit X11Session(std::string logDirectory);
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    const std::string& display() const { return display_; }

    // Starts openbox and returns once it publishes _NET_ACTIVE_WINDOW support.
    void startWindowManager();
    // Kills openbox (SIGKILL: no chance to tidy up) and reaps it.
    void killWindowManager();
    // Ends the X server, which cuts every client's connection.
    void stopServer();

private:
    std::string logDirectory_;
    std::string display_;
    ChildProcess server_;
    ChildProcess windowManager_;
};

} // namespace kestrelbay::testing
