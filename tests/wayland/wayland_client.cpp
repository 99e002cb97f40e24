#include "wayland_client.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace kestrelbay::testing {

WaylandClient::WaylandClient(const std::vector<std::string>& environment, const std::string& logFile) {
    int toChild[2];
    int fromChild[2];
    // Close-on-exec, so that no other child (the compositor) holds them open.
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    ChildProcess::Options options;
    options.environment = environment;
    options.logFile = logFile;
    options.stdinPipe = toChild[0];
    options.stdoutPipe = fromChild[1];
    process_ = ChildProcess({WAYLAND_TEST_CLIENT}, options);
    close(toChild[0]);
    close(fromChild[1]);
    input_ = toChild[1];
    output_ = fromChild[0];
    fcntl(output_, F_SETFL, fcntl(output_, F_GETFL) | O_NONBLOCK);
}

WaylandClient::~WaylandClient() {
    close(input_); // end of input: the client quits by itself
    process_.waitExit(std::chrono::seconds(2));
    process_.stop(SIGTERM);
    close(output_);
}

void WaylandClient::send(const std::string& line) {
    const std::string text = line + "\n";
    // SIGPIPE is ignored in the tests (wayland_test_main.cpp): a client that
    // died shows up here.
    const ssize_t written = write(input_, text.data(), text.size());
    if (written != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("cannot write to the Wayland test client");
}

bool WaylandClient::readAvailable() {
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(output_, chunk, sizeof chunk);
        if (got == 0)
            return false;
        if (got < 0)
            return true; // EAGAIN: all taken
        partial_.append(chunk, static_cast<std::size_t>(got));
        for (std::size_t end; (end = partial_.find('\n')) != std::string::npos;) {
            lines_.push_back(partial_.substr(0, end));
            partial_.erase(0, end + 1);
        }
    }
}

bool WaylandClient::take(const std::string& line) {
    const auto found = std::find(lines_.begin(), lines_.end(), line);
    if (found == lines_.end())
        return false;
    lines_.erase(found);
    return true;
}

} // namespace kestrelbay::testing
