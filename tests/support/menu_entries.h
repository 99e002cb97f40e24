#pragma once

#include "platform/menu_model.h"

#include <string>
#include <utility>

namespace kestrelbay::testing {

// A menu entry as a test writes it down.
inline MenuEntry menuEntry(std::string title, Command command = Command::None, bool enabled = true,
                           char shortcut = 0) {
    MenuEntry entry;
    entry.title = std::move(title);
    entry.command = command;
    entry.enabled = enabled;
    entry.shortcut = shortcut;
    return entry;
}

inline MenuEntry menuSeparator() {
    MenuEntry entry;
    entry.separator = true;
    return entry;
}

} // namespace kestrelbay::testing
