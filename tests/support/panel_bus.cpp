/*
 * Drives a tray menu by text: a command goes out as a "panel " line and the next line back is
 * compared with the expected answer. Answers are matched by order alone, so one left unread would
 * be taken for the next command's. An empty result means success.
 */
#include "panel_bus.h"

#include <optional>
#include <utility>

namespace kestrelbay::testing {

using namespace std::chrono_literals;

PanelBus::PanelBus(const std::string& logDirectory)
    : logDirectory_(logDirectory),
      desktop_({"bus", "--panel", "--log-dir", logDirectory_}, logDirectory_ + "/tray-watcher.log"),
      address_(desktop_.variable("DBUS_SESSION_BUS_ADDRESS")) {}

std::string PanelBus::click(const std::string& label) {
    if (!desktop_.send("panel click " + label))
        return "the tray watcher no longer reads; see tray-watcher.log";
    const std::optional<std::string> got = desktop_.nextPanelLine(20s);
    return got == "clicked " + label ? std::string() : "click " + label + ": " + got.value_or("no answer");
}

std::string PanelBus::exportThroughTray(const std::string& path) {
    // The path is sent and acknowledged before the click, so it is already set when the dialog
    // opens.
    const std::pair<std::string, std::string> steps[] = {
        {"save-to " + path, "ok"}, {"click Export Events to CSV", "clicked Export Events to CSV"}};
    for (const auto& [command, answer] : steps) {
        if (!desktop_.send("panel " + command))
            return "the tray watcher no longer reads; see tray-watcher.log";
        const std::optional<std::string> got = desktop_.nextPanelLine(20s);
        if (got != answer)
            return command + ": " + got.value_or("no answer");
    }
    // Matched as prefixes, in this order: whatever follows "asked " is accepted, while "saved "
    // must be followed by the path.
    for (const std::string& expected : {std::string("asked "), "saved " + path}) {
        const std::optional<std::string> got = desktop_.nextPanelLine(60s);
        if (!got || !got->starts_with(expected))
            return "waiting for \"" + expected + "\": " + got.value_or("nothing came");
    }
    return {};
}

} // namespace kestrelbay::testing
