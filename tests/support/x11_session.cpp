#include "x11_session.h"

#include "test_client.h"

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace kestrelbay::testing {
namespace {

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream directories(path ? path : "/usr/bin:/bin");
    for (std::string directory; std::getline(directories, directory, ':');)
        if (!directory.empty() && access((directory + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

} // namespace

X11Session::X11Session(std::string logDirectory) : logDirectory_(std::move(logDirectory)) {
    ChildProcess::Options options;
    options.logFile = logDirectory_ + "/xvfb.log";
    // -displayfd 1: the display number it picked comes on stdout once it accepts clients.
    options.readOutput = true;
    server_ = ChildProcess(
        {"Xvfb", "-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset"}, options);
    const std::optional<std::string> number = server_.output().next(std::chrono::seconds(20));
    if (!number)
        throw std::runtime_error("Xvfb did not report a display number");
    display_ = ":" + *number;
}

X11Session::~X11Session() {
    tray_.stop(SIGTERM);
    windowManager_.stop(SIGTERM);
    server_.stop(SIGTERM);
}

void X11Session::startWindowManager() {
    ChildProcess::Options options;
    options.logFile = logDirectory_ + "/openbox.log";
    // openbox exits without its themes, which the tests' private data dirs lack.
    options.environment = {"DISPLAY=" + display_, "XDG_DATA_DIRS=/usr/local/share:/usr/share"};
    windowManager_ = ChildProcess({"openbox", "--sm-disable"}, options);
    TestClient probe(display_);
    if (!probe.waitForWindowManager(std::chrono::seconds(20)))
        throw std::runtime_error("openbox did not start on " + display_);
}

ChildProcess::Options X11Session::clientOptions(const std::string& logFile) const {
    ChildProcess::Options options;
    // Qt would otherwise take the offscreen platform the widget tests run under.
    options.environment = {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb"};
    options.logFile = logFile;
    return options;
}

void X11Session::startTray() {
    // Debian dropped trayer after 13; stalonetray hosts the icons where it is missing.
    const bool trayer = onPath("trayer");
    if (trayer)
        tray_ = ChildProcess({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                              "--width", "120", "--height", "28", "--transparent", "false", "--SetDockType",
                              "true", "--expand", "false"},
                             clientOptions(logDirectory_ + "/trayer.log"));
    else
        tray_ = ChildProcess({"stalonetray", "--config", "/dev/null", "--window-type", "dock", "--geometry",
                              "1x1-0+0", "--grow-gravity", "NE", "--icon-size", "24"},
                             clientOptions(logDirectory_ + "/stalonetray.log"));
    TestClient probe(display_);
    const auto holdsTray = [&] { return probe.hasSelectionOwner("_NET_SYSTEM_TRAY_S0"); };
    if (!probe.waitUntil(holdsTray, std::chrono::seconds(20)))
        throw std::runtime_error(std::string(trayer ? "trayer" : "stalonetray") +
                                 " did not take the system tray on " + display_);
}

void X11Session::killWindowManager() {
    windowManager_.stop(SIGKILL);
}

void X11Session::stopServer() {
    server_.stop(SIGTERM);
}

} // namespace kestrelbay::testing
