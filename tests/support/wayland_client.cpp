/*
 * Starts the Wayland test client as a child process and drives it with lines on its input, while
 * its output is watched for replies. Failures to write or to get a reply become exceptions.
 */
#include "wayland_client.h"

#include <stdexcept>

namespace kestrelbay::testing {

WaylandClient::WaylandClient(const std::vector<std::string>& environment, const std::string& logFile) {
    ChildProcess::Options options;
    options.environment = environment;
    options.logFile = logFile;
    options.readOutput = true;
    options.writeInput = true;
    process_ = ChildProcess({WAYLAND_TEST_CLIENT}, options);
}

WaylandClient::~WaylandClient() {
    // Has to precede the wait, which would otherwise run its two seconds against a client still
    // expecting commands.
    process_.closeInput(); // end of input: the client quits by itself
    process_.waitExit(std::chrono::seconds(2));
}

void WaylandClient::send(const std::string& line) {
    // The Wayland tests ignore SIGPIPE (wayland_test_main.cpp): a client that
    // died shows up here.
    if (!process_.writeInput(line + "\n"))
        throw std::runtime_error("cannot write to the Wayland test client");
}

void WaylandClient::sendOpen(const std::string& name, const std::string& appId, const std::string& title) {
    send("open " + name + " " + appId + " " + title);
}

// Unlike sendOpen, returns only once the client reports the window mapped, and throws if that
// takes over 20 seconds.
void WaylandClient::open(const std::string& name, const std::string& appId, const std::string& title) {
    sendOpen(name, appId, title);
    if (!process_.output().waitFor("mapped " + name, std::chrono::seconds(20)))
        throw std::runtime_error("the Wayland test client did not say \"mapped " + name + "\"");
}

} // namespace kestrelbay::testing
