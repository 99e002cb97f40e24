#pragma once

#include "child_process.h"

#include <chrono>
#include <deque>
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
    // Its stdout, for an event loop that waits on it with other things.
    int outputDescriptor() const { return output_; }
    // Takes whatever it has written so far into lines(); false at its exit.
    bool readAvailable();
    // Removes the first line equal to `line` that has arrived; whether there was one.
    bool take(const std::string& line);

  private:
    int input_ = -1;
    int output_ = -1;
    std::string partial_;
    std::deque<std::string> lines_;
    ChildProcess process_;
};

} // namespace kestrelbay::testing
