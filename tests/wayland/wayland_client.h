#pragma once

#include "child_process.h"

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace kestrelbay::testing {

// wayland_test_client, started by the test, talked to through its stdin and
// stdout: opens toplevels with chosen app ids and says when they are mapped.
// Another program that speaks in lines (toplevel_focus, the binary itself)
// can be run the same way.
class WaylandClient {
  public:
    explicit WaylandClient(const std::vector<std::string>& environment, const std::string& logFile,
                           const std::vector<std::string>& argv = {WAYLAND_TEST_CLIENT});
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
    // Every line that has arrived and was not taken, in order.
    const std::deque<std::string>& lines() const { return lines_; }
    ChildProcess& process() { return process_; }

  private:
    int input_ = -1;
    int output_ = -1;
    std::string partial_;
    std::deque<std::string> lines_;
    ChildProcess process_;
};

// Reads what each client writes until done() or the timeout; whether done.
bool waitOnClients(const std::vector<WaylandClient*>& clients, const std::function<bool()>& done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(30));

} // namespace kestrelbay::testing
