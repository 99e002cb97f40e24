#pragma once

#include "child_process.h"

#include <chrono>
#include <string>
#include <vector>

namespace kestrelbay::testing {

// wayland_test_client, started by the test, talked to through its stdin and
// stdout: opens toplevels with chosen app ids and says when they are mapped.
class WaylandClient {
  public:
    explicit WaylandClient(const std::vector<std::string>& environment, const std::string& logFile);
    ~WaylandClient();
    WaylandClient(const WaylandClient&) = delete;
    WaylandClient& operator=(const WaylandClient&) = delete;

    // Sends one command line.
    void send(const std::string& line);
    // Asks for a toplevel with this app id ("-" for none) and title (no
    // spaces in either: the name is the first word of the command).
    void sendOpen(const std::string& name, const std::string& appId, const std::string& title);
    // sendOpen, and returns once the compositor has mapped the toplevel.
    void open(const std::string& name, const std::string& appId, const std::string& title);

    // Its stdout, for an event loop that waits on it with other things.
    int outputDescriptor() { return process_.output().descriptor(); }
    LineReader& output() { return process_.output(); }
    // Takes whatever it has written so far; false at its exit.
    bool readAvailable() { return process_.output().readAvailable(); }
    // Removes the first line equal to `line` that has arrived; whether there was one.
    bool take(const std::string& line) { return process_.output().take(line); }

  private:
    ChildProcess process_;
};

} // namespace kestrelbay::testing
