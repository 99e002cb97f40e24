/*
 * Runs a private X11 desktop for a test by driving a helper process, desktop_. Construction starts
 * it with the wanted server arguments and reads back the display it chose; the remaining methods
 * send it commands or build the options that point a client at that display.
 */
#include "x11_session.h"

namespace kestrelbay::testing {
namespace {

std::vector<std::string> desktopArguments(const std::string& logDirectory,
                                          const std::vector<std::string>& serverArguments) {
    std::vector<std::string> arguments{"x11",       "--size",    "800x600", "--no-window-manager",
                                       "--log-dir", logDirectory};
    // In one word with the option: the server's own start with a dash.
    for (const std::string& argument : serverArguments)
        arguments.push_back("--server-arg=" + argument);
    return arguments;
}

} // namespace

// The members are initialised in the order the class declares them, and each needs the one before:
// the log directory goes into the desktop's arguments, and the running desktop supplies DISPLAY.
X11Session::X11Session(std::string logDirectory, const std::vector<std::string>& serverArguments)
    : logDirectory_(std::move(logDirectory)),
      desktop_(desktopArguments(logDirectory_, serverArguments), logDirectory_ + "/x11-desktop.log"),
      display_(desktop_.variable("DISPLAY")) {}

void X11Session::startWindowManager() {
    desktop_.command("start-window-manager");
}

ChildProcess::Options X11Session::clientOptions(const std::string& logFile) const {
    ChildProcess::Options options;
    // Qt would otherwise take the offscreen platform the widget tests run under.
    options.environment = {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb"};
    options.logFile = logFile;
    return options;
}

void X11Session::startTray() {
    desktop_.command("start-tray");
}

void X11Session::killWindowManager() {
    desktop_.command("kill-window-manager");
}

void X11Session::stopServer() {
    desktop_.command("stop-server");
}

} // namespace kestrelbay::testing
