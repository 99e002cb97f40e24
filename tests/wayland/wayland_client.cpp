/*
 * Runs a line-speaking program as a child and talks to it over two pipes, one into its stdin and
 * one out of its stdout. Commands go out through a blocking write, while output is read without
 * blocking, cut into lines and queued until a test takes them. waitOnClients reads from several
 * such children in one poll loop and asks the caller's condition again after each round of
 * reading.
 */
#include "wayland_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace kestrelbay::testing {

WaylandClient::WaylandClient(const std::vector<std::string>& environment, const std::string& logFile,
                             const std::vector<std::string>& argv) {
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
    process_ = ChildProcess(argv, options);
    close(toChild[0]);
    // The child keeps its own copy of this write end. If ours stayed open too, read() on output_
    // would never report end of file after the child's exit.
    close(fromChild[1]);
    input_ = toChild[1];
    output_ = fromChild[0];
    // readAvailable() reads until nothing is left, so a blocking descriptor would hang it after
    // the last chunk.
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
        // Chunks do not end where lines do: after "ab\ncd", "ab" is queued and "cd" stays in
        // partial_ until its newline arrives.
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

bool waitOnClients(const std::vector<WaylandClient*>& clients, const std::function<bool()>& done,
                   std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // zero timeout.
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        std::vector<pollfd> fds;
        for (WaylandClient* client : clients)
            fds.push_back({client->outputDescriptor(), POLLIN, 0});
        // Bounded: a condition may also hang on something no descriptor shows.
        poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(left.count(), 100)));
        for (WaylandClient* client : clients)
            client->readAvailable();
    }
    return true;
}

} // namespace kestrelbay::testing
