#include "panel_bus.h"

#include <signal.h>

#include <optional>
#include <stdexcept>
#include <utility>

namespace kestrelbay::testing {

using namespace std::chrono_literals;

PanelBus::PanelBus(const std::string& logDirectory) : logDirectory_(logDirectory) {
    ChildProcess::Options options;
    options.logFile = logDirectory_ + "/dbus-daemon.log";
    options.readOutput = true;
    busDaemon_ = ChildProcess({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"}, options);
    address_ = busDaemon_.output().next(20s).value_or("");
    if (address_.empty())
        throw std::runtime_error("dbus-daemon did not say its address; see dbus-daemon.log");
    ChildProcess::Options panelOptions;
    panelOptions.environment = {"DBUS_SESSION_BUS_ADDRESS=" + address_};
    panelOptions.logFile = logDirectory_ + "/tray-watcher.log";
    panelOptions.readOutput = true;
    panelOptions.writeInput = true;
    panel_ = ChildProcess({"/usr/bin/python3", TRAY_WATCHER, "--portal"}, panelOptions);
    if (panel_.output().next(20s) != "ready")
        throw std::runtime_error("the tray watcher did not start; see tray-watcher.log");
}

PanelBus::~PanelBus() {
    panel_.stop(SIGTERM);
    busDaemon_.stop(SIGTERM);
}

std::string PanelBus::click(const std::string& label) {
    if (!panel_.writeInput("click " + label + "\n"))
        return "the tray watcher no longer reads; see tray-watcher.log";
    const std::optional<std::string> got = panel_.output().next(20s);
    return got == "clicked " + label ? std::string() : "click " + label + ": " + got.value_or("no answer");
}

std::string PanelBus::exportThroughTray(const std::string& path) {
    const std::pair<std::string, std::string> steps[] = {{"save-to " + path, "ok"},
                                                         {"click Export Events to CSV", "clicked Export Events to CSV"}};
    for (const auto& [command, answer] : steps) {
        if (!panel_.writeInput(command + "\n"))
            return "the tray watcher no longer reads; see tray-watcher.log";
        const std::optional<std::string> got = panel_.output().next(20s);
        if (got != answer)
            return command + ": " + got.value_or("no answer");
    }
    for (const std::string& expected : {std::string("asked "), "saved " + path}) {
        const std::optional<std::string> got = panel_.output().next(60s);
        if (!got || !got->starts_with(expected))
            return "waiting for \"" + expected + "\": " + got.value_or("nothing came");
    }
    return {};
}

} // namespace kestrelbay::testing
