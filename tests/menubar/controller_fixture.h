#pragma once

#include "menubar/simple_menu_bar_controller.h"
#include "platform/icu/icu_date_formatting.h"
#include "support/fake_activation_source.h"
#include "support/fake_clock.h"
#include "support/fake_file_opener.h"
#include "support/fake_login_item_service.h"
#include "support/fake_tray_hosts.h"
#include "support/scripted_dialogs.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kestrelbay::testing {

// The services a controller needs, as doubles, and the controller itself.
struct ControllerFixture {
    // A session with a tray, as most are; the cases without one take it away before start().
    ControllerFixture() : dates("en_US", "UTC") { trayHosts.present = true; }

    PlatformServices services() {
        return PlatformServices{source, clock,    dates,     dialogs,   fileOpener,
                                log,    warnings, loginItem, trayHosts, panel};
    }
    SimpleMenuBarController& start() {
        controller = std::make_unique<SimpleMenuBarController>(services());
        return *controller;
    }

    FakeActivationSource source;
    FakeClock clock;
    IcuDateFormatting dates;
    ScriptedDialogs dialogs;
    FakeFileOpener fileOpener;
    std::ostringstream log;
    std::ostringstream warnings;
    FakeLoginItemService loginItem;
    FakeTrayHosts trayHosts;
    StatusPanel* panel = nullptr;
    std::unique_ptr<SimpleMenuBarController> controller;
};

// One menu item as the user sees it.
struct MenuRow {
    std::string title; // "-" for a separator
    bool enabled = true;
    std::string shortcut;
    bool checked = false;

    bool operator==(const MenuRow&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const MenuRow& row) {
    return out << '{' << row.title << ", " << (row.enabled ? "enabled" : "disabled") << ", \"" << row.shortcut
               << "\", " << (row.checked ? "checked" : "unchecked") << '}';
}

inline std::vector<MenuRow> menuRows(const QMenu& menu) {
    std::vector<MenuRow> rows;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            rows.push_back({"-", action->isEnabled(), "", false});
            continue;
        }
        // iconText() is the title with its mnemonic marks resolved ("&&" shows as "&").
        rows.push_back({action->iconText().toStdString(), action->isEnabled(),
                        action->shortcut().toString(QKeySequence::PortableText).toStdString(),
                        action->isChecked()});
    }
    return rows;
}

inline QAction* menuItem(const QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions())
        if (action->iconText() == title)
            return action;
    return nullptr;
}

} // namespace kestrelbay::testing
