#include "status_menu.h"

#include "ui/texts.h"

#include <string>

namespace kestrelbay {
namespace {

MenuEntry line(std::string title) {
    MenuEntry entry;
    entry.title = std::move(title);
    entry.enabled = false;
    return entry;
}

MenuEntry separator() {
    MenuEntry entry;
    entry.separator = true;
    return entry;
}

MenuEntry command(std::string title, Command command, char shortcut = 0) {
    MenuEntry entry;
    entry.title = std::move(title);
    entry.shortcut = shortcut;
    entry.command = command;
    return entry;
}

} // namespace

MenuModel statusMenu(const MenuState& state) {
    MenuEntry launchAtLogin = command(texts::launchAtLogin, Command::LaunchAtLogin);
    launchAtLogin.checkable = true;
    // Only an enabled item counts as on: one that waits for approval or
    // whose program is gone would not start Kestrelbay.
    launchAtLogin.checked = state.loginItem == LoginItemStatus::Enabled;
    return {
        line(texts::menuHeading),
        line((state.paused ? texts::countPaused : texts::countActive) + std::to_string(state.events) +
             texts::countEvents),
        separator(),
        command(texts::showEvents, Command::ShowEvents, 'E'),
        command(texts::testFocusDetection, Command::RunTest, 'T'),
        command(texts::exportEvents, Command::Export, 'X'),
        separator(),
        command(texts::aboutEntry, Command::About),
        separator(),
        launchAtLogin,
        separator(),
        command(texts::quit, Command::Quit, 'Q'),
    };
}

std::vector<std::size_t> changedEntries(const MenuModel& before, const MenuModel& after) {
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < after.size(); ++i)
        if (before.size() != after.size() || !(before[i] == after[i]))
            changed.push_back(i);
    return changed;
}

} // namespace kestrelbay
