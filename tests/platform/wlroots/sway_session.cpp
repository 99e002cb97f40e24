#include "sway_session.h"

#include "test_environment.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace kestrelbay::testing {
namespace {

constexpr uid_t nobody = 65534;

// Run by sway as its user once it is up: lets root into Xwayland, then
// tells the test where everything is. A file, because sway splits an exec
// line at ';'.
constexpr const char* readyScript = R"(#!/bin/sh
if [ -n "$DISPLAY" ]; then
  xhost +si:localuser:root >/dev/null || exit 1
fi
printf '%s %s %s\n' "$WAYLAND_DISPLAY" "$SWAYSOCK" "$DISPLAY" > "$XDG_RUNTIME_DIR/ready.tmp"
mv "$XDG_RUNTIME_DIR/ready.tmp" "$XDG_RUNTIME_DIR/ready"
)";

} // namespace

SwaySession::SwaySession(std::string logDirectory, Options options) : logDirectory_(std::move(logDirectory)) {
    std::string pattern = "/tmp/kestrelbay-sway-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create sway's runtime folder");
    runtimeDirectory_ = pattern;
    const std::string config = runtimeDirectory_ + "/config";
    const std::string script = runtimeDirectory_ + "/ready.sh";
    std::ofstream(script) << readyScript;
    std::ofstream(config) << "xwayland " << (options.xwayland ? "enable" : "disable") << "\n"
                          << "exec " << script << "\n";
    chmod(script.c_str(), 0755);
    for (const std::string& path : {runtimeDirectory_, config, script})
        if (chown(path.c_str(), nobody, nobody) != 0)
            throw std::runtime_error("cannot hand " + path + " to nobody");
    chmod(runtimeDirectory_.c_str(), 0700);

    ChildProcess::Options processOptions;
    processOptions.logFile = logDirectory_ + "/sway.log";
    processOptions.environment = {"XDG_RUNTIME_DIR=" + runtimeDirectory_,
                                  "HOME=" + runtimeDirectory_,
                                  "WLR_BACKENDS=headless",
                                  "WLR_LIBINPUT_NO_DEVICES=1",
                                  "WLR_RENDERER=pixman",
                                  "XDG_CONFIG_HOME=" + runtimeDirectory_};
    sway_ =
        ChildProcess({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "sway", "-c", config},
                     processOptions);

    const std::string ready = runtimeDirectory_ + "/ready";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(ready)) {
        if (!sway_.running() || std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("sway did not come up; see " + processOptions.logFile);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::istringstream fields(TestEnvironment::readFile(ready));
    fields >> socketName_ >> ipcSocket_ >> xDisplay_;
    if (socketName_.empty() || ipcSocket_.empty() || (options.xwayland && xDisplay_.empty()))
        throw std::runtime_error("sway's ready file is incomplete: " + ready);
}

SwaySession::~SwaySession() {
    sway_.stop(SIGTERM);
    std::error_code ignored;
    std::filesystem::remove_all(runtimeDirectory_, ignored);
}

std::vector<std::string> SwaySession::clientEnvironment() const {
    return {"WAYLAND_DISPLAY=" + waylandSocket(), "DISPLAY=" + xDisplay_, "XDG_SESSION_TYPE=wayland",
            "XDG_CURRENT_DESKTOP=sway", "QT_QPA_PLATFORM=wayland"};
}

bool SwaySession::command(const std::string& commands) {
    ChildProcess::Options options;
    options.logFile = logDirectory_ + "/swaymsg.log";
    ChildProcess swaymsg({"swaymsg", "-q", "-s", ipcSocket_, "--", commands}, options);
    const int status = swaymsg.waitExit(std::chrono::seconds(30));
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SwaySession::kill() {
    sway_.stop(SIGKILL);
}

} // namespace kestrelbay::testing
