/*
 * Runs one test client as a child process and drives it over two pipes, one to its stdin and one
 * from its stdout. Opening a window writes a command and then blocks until the matching reply line
 * arrives. Bytes read past that line stay in the buffer for the next wait.
 */
#include "wayland_windows.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace kestrelbay::testing {

WaylandWindows::WaylandWindows(const std::vector<std::string>& environment, const std::string& logFile) {
    int toChild[2];
    int fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    ChildProcess::Options options;
    options.environment = environment;
    options.logFile = logFile;
    options.stdinPipe = toChild[0];
    options.stdoutPipe = fromChild[1];
    process_ = ChildProcess({WAYLAND_TEST_CLIENT}, options);
    // With the child's ends closed here, read() on output_ can report end of file once the client
    // is gone.
    close(toChild[0]);
    close(fromChild[1]);
    input_ = toChild[1];
    output_ = fromChild[0];
}

WaylandWindows::~WaylandWindows() {
    // The client sees end of file on its stdin first; its stdout keeps a reader until it has
    // stopped.
    close(input_);
    process_.stop(SIGTERM);
    close(output_);
}

void WaylandWindows::open(const std::string& name, const std::string& appId, const std::string& title) {
    const std::string command = "open " + name + " " + appId + " " + title + "\n";
    if (write(input_, command.data(), command.size()) != static_cast<ssize_t>(command.size()))
        throw std::runtime_error("the Wayland test client is gone");
    waitForLine("mapped " + name);
}

void WaylandWindows::waitForLine(const std::string& line) {
    // One deadline covers the whole wait, however many reads it takes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        for (std::size_t end; (end = buffer_.find('\n')) != std::string::npos;) {
            const std::string next = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            // Lines ahead of the wanted one are dropped for good, so replies must be awaited in
            // the order they come.
            if (next == line)
                return;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{output_, POLLIN, 0};
        if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0)
            throw std::runtime_error("the Wayland test client did not say \"" + line + "\"");
        char chunk[1024];
        const ssize_t got = read(output_, chunk, sizeof chunk);
        if (got <= 0)
            throw std::runtime_error("the Wayland test client exited");
        buffer_.append(chunk, static_cast<std::size_t>(got));
    }
}

} // namespace kestrelbay::testing
