/*
 * Starts a sway desktop, takes its sockets and X display from the variables that desktop reports,
 * and runs swaymsg on the IPC socket for each command.
 */
#include "sway_session.h"

#include <sys/wait.h>

namespace kestrelbay::testing {
namespace {

std::vector<std::string> desktopArguments(const std::string& logDirectory,
                                          const SwaySession::Options& options) {
    std::vector<std::string> arguments{"sway", "--log-dir", logDirectory};
    if (options.xwayland)
        arguments.push_back("--xwayland");
    return arguments;
}

} // namespace

// Each initializer reads members declared before it: desktop_ needs logDirectory_, and the three
// strings need a started desktop_. Keep the declaration order in the class.
SwaySession::SwaySession(std::string logDirectory, Options options)
    : logDirectory_(std::move(logDirectory)),
      desktop_(desktopArguments(logDirectory_, options), logDirectory_ + "/sway-desktop.log"),
      waylandSocket_(desktop_.variable("WAYLAND_DISPLAY")), ipcSocket_(desktop_.variable("SWAYSOCK")),
      xDisplay_(desktop_.variable("DISPLAY")) {}

std::vector<std::string> SwaySession::clientEnvironment() const {
    return {"WAYLAND_DISPLAY=" + waylandSocket(), "DISPLAY=" + xDisplay_, "XDG_SESSION_TYPE=wayland",
            "XDG_CURRENT_DESKTOP=sway", "QT_QPA_PLATFORM=wayland"};
}

bool SwaySession::command(const std::string& commands) {
    ChildProcess::Options options;
    options.logFile = logDirectory_ + "/swaymsg.log";
    ChildProcess swaymsg({"swaymsg", "-q", "-s", ipcSocket_, "--", commands}, options);
    const int status = swaymsg.waitExit(std::chrono::seconds(30));
    // -1 means swaymsg had not ended within the 30 seconds, so it is ruled out before the wait
    // macros read the status.
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SwaySession::kill() {
    desktop_.command("kill");
}

} // namespace kestrelbay::testing
