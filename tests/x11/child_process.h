#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace kestrelbay::testing {

// A program started by a test and stopped by its pid, never by its name.
class ChildProcess {
public:
    struct Options {
        std::vector<std::string> environment; // NAME=value pairs added to ours
        std::string logFile;                  // stdout and stderr; /dev/null when empty
        int stdoutPipe = -1;                  // when set, the child's stdout goes to this fd
        int stdinPipe = -1;                   // when set, the child's stdin comes from this fd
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

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

} // namespace kestrelbay::testing
