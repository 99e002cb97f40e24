/*
 * Brings up a private X desktop for tests, one program after another. The constructor makes the
 * folders, starts Xvfb, learns its display number through a pipe, connects to it and then starts
 * openbox; startTray adds the panel later. Each step needs the one before: the display number goes
 * into the environment of the later programs, and the connection serves the queries that tell when
 * they are ready. Failures during construction are left in error_, so a caller has to look at
 * error() before using the desktop.
 */
#include "tray_desktop.h"

#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace kestrelbay::testing {

// The condition is tested before the clock, so it is tried at least once and once more after the
// last sleep. The steady clock keeps the limit right when the system time is changed.
bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

TrayDesktop::TrayDesktop(std::string workDirectory) : workDirectory_(std::move(workDirectory)) {
    std::filesystem::create_directories(workDirectory_ + "/home");
    std::filesystem::create_directories(workDirectory_ + "/runtime");
    // The XDG base directory rules ask for a runtime folder that its owner alone can access.
    std::filesystem::permissions(workDirectory_ + "/runtime", std::filesystem::perms::owner_all);
    // startServer has already set error_, and without a connection there is no windows_ for the
    // wait below.
    if (!startServer())
        return;
    auto windowManager = std::make_unique<ChildProcess>();
    if (!windowManager->start({"openbox", "--sm-disable"}, environment(), workDirectory_ + "/openbox.log")) {
        error_ = "cannot start openbox";
        return;
    }
    // Handed over before the wait, so that the destructor also stops an openbox that started but
    // never became ready.
    processes_.push_back(std::move(windowManager));
    if (!waitUntil([this] { return windows_->windowManagerRunning(); }))
        error_ = "openbox did not start";
}

TrayDesktop::~TrayDesktop() {
    // Null when startServer gave up before connecting. A failed xcb_connect still returns an
    // object, which has to be released here as well.
    if (connection_)
        xcb_disconnect(connection_);
    // Removed one by one from the back, because a vector does not promise the order in which it
    // destroys its elements. The server was added first and so goes last.
    while (!processes_.empty())
        processes_.pop_back();
}

bool TrayDesktop::startServer() {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        error_ = "cannot make a pipe";
        return false;
    }
    auto server = std::make_unique<ChildProcess>();
    // -displayfd makes Xvfb choose a free display and write its number to the pipe. -noreset keeps
    // it from resetting when its last client disconnects.
    const bool started = server->start({"Xvfb", "-displayfd", std::to_string(pipe[1]), "-screen", "0",
                                        "1024x768x24", "-nolisten", "tcp", "-noreset"},
                                       environmentWith({}), workDirectory_ + "/xvfb.log", pipe[1]);
    ::close(pipe[1]);
    // The write end is closed on this side by now, so if the server dies the read below sees the
    // end of the pipe instead of waiting for the timeout.
    if (started)
        processes_.push_back(std::move(server));
    std::string number;
    pollfd readable{pipe[0], POLLIN, 0};
    char c = 0;
    // Reads up to the line break that ends the number: "99" and a break give display ":99". The 20
    // seconds apply to each byte, not to the whole number.
    while (started && ::poll(&readable, 1, 20000) > 0 && ::read(pipe[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(pipe[0]);
    if (number.empty()) {
        error_ = "Xvfb did not report a display";
        return false;
    }
    display_ = ":" + number;
    connection_ = xcb_connect(display_.c_str(), nullptr);
    if (xcb_connection_has_error(connection_)) {
        error_ = "cannot connect to " + display_;
        return false;
    }
    windows_ = std::make_unique<XWindowQueries>(connection_);
    return true;
}

// Needs a desktop that came up without an error. False means that trayer did not start or was not
// seen within the default limit; error_ stays as it was.
bool TrayDesktop::startTray() {
    auto tray = std::make_unique<ChildProcess>();
    if (!tray->start({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120",
                      "--height", "28", "--transparent", "false", "--SetDockType", "true", "--expand",
                      "false"},
                     environment(), workDirectory_ + "/trayer.log"))
        return false;
    processes_.push_back(std::move(tray));
    return waitUntil([this] { return windows_->trayRunning(); });
}

std::map<std::string, std::string> TrayDesktop::environment() const {
    const std::string home = workDirectory_ + "/home";
    // libxkbcommon-x11 strndup()s keymap names that are not NUL-terminated,
    // which strict string checks report although strndup stops at n.
    const char* asanOptions = std::getenv("ASAN_OPTIONS");
    // Options are separated by colons and a later one wins, so the addition overrides an earlier
    // strict_string_checks=1 and keeps the rest.
    const std::string asan =
        asanOptions ? std::string(asanOptions) + ":strict_string_checks=0" : std::string();
    return environmentWith({{"ASAN_OPTIONS", asan},
                            {"DISPLAY", display_},
                            {"HOME", home},
                            {"XDG_CONFIG_HOME", home + "/.config"},
                            {"XDG_DATA_HOME", home + "/.local/share"},
                            {"XDG_CACHE_HOME", home + "/.cache"},
                            {"XDG_STATE_HOME", home + "/.local/state"},
                            {"XDG_RUNTIME_DIR", workDirectory_ + "/runtime"},
                            {"LANG", "en_US.UTF-8"},
                            {"TZ", "UTC"},
                            {"QT_QPA_PLATFORM", "xcb"},
                            // No session bus: the tray is the X11 one under test.
                            {"DBUS_SESSION_BUS_ADDRESS", ""},
                            {"WAYLAND_DISPLAY", ""}});
}

// The helper is not added to processes_: it is waited for here, and any exit status but zero
// counts as failure.
bool TrayDesktop::run(const std::vector<std::string>& argv) {
    ChildProcess helper;
    return helper.start(argv, environment(), workDirectory_ + "/helpers.log") && helper.wait() == 0;
}

} // namespace kestrelbay::testing
