#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace kestrelbay::testing {

// A program started for a test and stopped by its pid when the test ends.
class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Standard output and error go to outputFile (appended), or nowhere when
    // it is empty. keepFd stays open in the child (e.g. for -displayfd).
    bool start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
               const std::string& outputFile = {}, int keepFd = -1);
    // SIGTERM, then SIGKILL if it has not ended after a few seconds; reaped.
    void stop();
    // Waits for it to end by itself; its exit status, or -1.
    int wait();

    pid_t pid() const { return pid_; }
    bool running() const;

  private:
    pid_t pid_ = -1;
};

// The test's own environment with the given variables replaced; an empty
// value removes the variable.
std::map<std::string, std::string> environmentWith(const std::map<std::string, std::string>& changes);

} // namespace kestrelbay::testing
