/*
 * Starts a private Xvfb server and, on request, openbox and a system tray host on it, each as a
 * child process with its own log. The constructor lets the server pick its display number and
 * returns only once that number has been reported, so the later steps can rely on display_.
 * startWindowManager() and startTray() then wait through a probe client, and either return with
 * their program in service or throw.
 */
#include "x11_session.h"

#include "test_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace kestrelbay::testing {
namespace {

// Reads the display number Xvfb writes to -displayfd once it accepts clients.
std::string readDisplayNumber(int fd, std::chrono::milliseconds timeout) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The number may arrive in pieces: "9" and then "9\n" give "99". The time left shrinks with
    // each round, so the timeout covers the whole wait and not each read.
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0)
            throw std::runtime_error("Xvfb did not report a display number");
        std::array<char, 32> buffer{};
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got <= 0)
            throw std::runtime_error("Xvfb exited before reporting a display number");
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return text.substr(0, text.find('\n'));
}

// Empty entries are skipped, so a PATH of "/a::/b" is searched in /a and /b only. Without PATH the
// two usual directories are tried.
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
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ChildProcess::Options options;
    options.logFile = logDirectory_ + "/xvfb.log";
    // The write end stays open in the child (not close-on-exec) for -displayfd.
    server_ = ChildProcess({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "800x600x24",
                            "-nolisten", "tcp", "-noreset"},
                           options);
    // With our copy of the write end open, a server that died early would not show as end of file,
    // and the read below would wait its full 20 seconds.
    close(fds[1]);
    try {
        display_ = ":" + readDisplayNumber(fds[0], std::chrono::seconds(20));
    } catch (...) {
        // A constructor that throws gets no destructor call, so the descriptor is closed by hand
        // here. server_ is a finished member and is still destroyed.
        close(fds[0]);
        throw;
    }
    close(fds[0]);
}

X11Session::~X11Session() {
    // The server goes last, since its clients would otherwise lose their connection before they
    // are asked to stop.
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
    // A started process does not yet manage windows, so the probe waits until the window manager
    // can be seen on the display.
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
    // A tray host announces itself by owning this selection; the S0 at its end stands for screen
    // 0, the one Xvfb was given.
    const auto holdsTray = [&] { return probe.hasSelectionOwner("_NET_SYSTEM_TRAY_S0"); };
    if (!probe.waitUntil(holdsTray, std::chrono::seconds(20)))
        throw std::runtime_error(std::string(trayer ? "trayer" : "stalonetray") +
                                 " did not take the system tray on " + display_);
}

void X11Session::killWindowManager() {
    // SIGKILL cannot be caught, so openbox gets no chance to tidy up, just as in a crash.
    windowManager_.stop(SIGKILL);
}

void X11Session::stopServer() {
    // The window manager and tray are not stopped first, so they and any other client see the
    // server vanish beneath them.
    server_.stop(SIGTERM);
}

} // namespace kestrelbay::testing
