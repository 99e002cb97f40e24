#pragma once

#include "platform/login_item_service.h"
#include "platform/menu_model.h"

#include <cstddef>
#include <vector>

namespace kestrelbay {

// What the status item's menu shows at a rebuild.
struct MenuState {
    std::size_t events = 0;
    bool paused = false;
    LoginItemStatus loginItem = LoginItemStatus::NotRegistered;
};

// The twelve entries: the heading, the count line, the commands and their
// separators, with Launch at Login checked only while the login item is enabled.
MenuModel statusMenu(const MenuState& state);

// The indexes of the entries that differ between two menus; every index of
// `after` when their lengths differ.
std::vector<std::size_t> changedEntries(const MenuModel& before, const MenuModel& after);

} // namespace kestrelbay
