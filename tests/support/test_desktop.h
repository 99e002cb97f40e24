#pragma once

#include "child_process.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrelbay::testing {

// One private test desktop, started and held by scripts/lib/test_desktop.py,
// the one recipe of each desktop that the Python tests, the benches and the
// demo use too. Ready once constructed; on destruction its input closes and
// it stops everything it started.
class TestDesktop {
  public:
    // The kind and its options as test_desktop.py takes them; what it and
    // its programs write to stderr goes to logFile. Throws when the desktop
    // does not come up.
    TestDesktop(const std::vector<std::string>& arguments, std::string logFile);
    ~TestDesktop();
    TestDesktop(const TestDesktop&) = delete;
    TestDesktop& operator=(const TestDesktop&) = delete;

    // A session variable it printed (DISPLAY, WAYLAND_DISPLAY, ...); empty
    // when it printed none of that name.
    std::string variable(const std::string& name) const;
    // Runs one of its commands and returns once it is done, with the
    // variables updated; throws when it fails or no answer comes.
    void command(const std::string& line);
    // Sends a line without waiting: a line it hands on (to the panel), or a
    // command whose answer a test waits for in its own event loop.
    bool send(const std::string& line);
    // Whether the answer to the command sent has come, with the variables
    // updated; throws when the command failed.
    bool answered();
    // The next line from the panel, without its "panel " mark.
    std::optional<std::string> nextPanelLine(std::chrono::milliseconds timeout);

  private:
    // Reads variables up to `last`; throws on an error or when none comes.
    void readAnswer(const std::string& last, const std::string& what);
    // Takes one line of an answer; whether it is `last`.
    bool take(const std::string& line, const std::string& last, const std::string& what);

    std::string logFile_;
    std::map<std::string, std::string> variables_;
    ChildProcess process_;
};

} // namespace kestrelbay::testing
