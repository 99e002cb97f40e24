#pragma once

#include "line_reader.h"

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace kestrelbay::testing {

// A program started by a test and stopped by its pid, never by its name.
class ChildProcess {
  public:
    struct Options {
        std::vector<std::string> environment; // NAME=value pairs added to ours
        std::string logFile;                  // stderr, and stdout unless read; /dev/null when empty
        bool readOutput = false;              // stdout goes to a pipe that output() reads
        bool writeInput = false;              // stdin comes from a pipe that writeInput() feeds
    };

    ChildProcess() = default;
    ChildProcess(const std::vector<std::string>& argv, const Options& options);
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t pid() const { return pid_; }
    bool running();
    // Sends signal, waits up to grace for the exit, then kills. The exit status, or -1.
    int stop(int signal, std::chrono::milliseconds grace = std::chrono::seconds(3));
    // Waits for the exit up to timeout without signalling; the status, or -1 if still running.
    int waitExit(std::chrono::milliseconds timeout);

    // What it writes to stdout, when started with readOutput.
    bool readsOutput() const { return output_ != nullptr; }
    LineReader& output();
    // Writes to its stdin, when started with writeInput; false when the child
    // no longer reads (with SIGPIPE ignored; otherwise the signal ends the test).
    bool writeInput(const std::string& text);
    // End of input: a child that reads until then quits by itself.
    void closeInput();

  private:
    pid_t pid_ = -1;
    int status_ = -1;
    std::unique_ptr<LineReader> output_;
    int input_ = -1;
};

} // namespace kestrelbay::testing
