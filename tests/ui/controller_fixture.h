#pragma once

#include "platform/icu/icu_date_formatting.h"
#include "platform/icu/icu_text_comparison.h"
#include "support/fake_activation_source.h"
#include "support/fake_clock.h"
#include "support/fake_file_opener.h"
#include "support/fake_file_writer.h"
#include "support/fake_front_end.h"
#include "support/fake_login_item_service.h"
#include "support/fake_main_loop.h"
#include "support/fake_tray_hosts.h"
#include "support/save_panel_hook.h"
#include "support/scripted_dialogs.h"
#include "ui/simple_menu_bar_controller.h"

#include <memory>
#include <sstream>
#include <string>

namespace kestrelbay::testing {

// The services a controller needs, as doubles, and the controller itself,
// declared last so that it goes before any of them.
struct ControllerFixture {
    // A session with a tray, as most are; the cases without one take it away before start().
    ControllerFixture() : dates("en_US", "UTC") { trayHosts.present = true; }

    PlatformServices services() {
        return PlatformServices{source, clock,    dates,     text,      hook,     fileOpener, fileWriter,
                                log,    warnings, loginItem, trayHosts, frontEnd, loop,       panel};
    }
    SimpleMenuBarController& start() {
        controller = std::make_unique<SimpleMenuBarController>(services());
        return *controller;
    }
    // Started where the session lets it reach the user that way: a tray, the
    // given panel (which must outlive the controller), or neither.
    SimpleMenuBarController& startIn(SimpleMenuBarController::Reach reach, StatusPanel& anyPanel) {
        trayHosts.present = reach == SimpleMenuBarController::Reach::Tray;
        if (reach == SimpleMenuBarController::Reach::Panel)
            panel = &anyPanel;
        return start();
    }
    // The menu view the controller made, as the tray shows it.
    FakeMenuView& menu() const { return *frontEnd.menu; }
    MenuEvents& menuEvents() const { return frontEnd.menu->events; }
    std::string countLine() const { return menu().current().at(1).title; }
    void addRecords(int count) {
        for (int i = 0; i < count; ++i)
            controller->monitor->records.push_front(FocusRecord{clock.now(), "App", "app.id", false});
    }

    FakeActivationSource source;
    FakeClock clock;
    IcuDateFormatting dates;
    IcuTextComparison text;
    ScriptedDialogs dialogs;
    // What the controller runs its dialogs through; the tests hook in here.
    SavePanelHook hook{dialogs};
    FakeFileOpener fileOpener;
    FakeFileWriter fileWriter;
    std::ostringstream log;
    std::ostringstream warnings;
    FakeLoginItemService loginItem;
    FakeTrayHosts trayHosts;
    FakeFrontEnd frontEnd;
    FakeMainLoop loop;
    StatusPanel* panel = nullptr;
    std::unique_ptr<SimpleMenuBarController> controller;
};

// A test's name for a reach mode.
inline std::string reachName(SimpleMenuBarController::Reach reach) {
    using Reach = SimpleMenuBarController::Reach;
    return reach == Reach::Tray ? "Tray" : reach == Reach::Panel ? "Panel" : "Window";
}

inline std::string countText(bool paused, std::size_t events) {
    return std::string(paused ? "Monitoring Paused \u2022 " : "Monitoring Active \u2022 ") +
           std::to_string(events) + " events";
}

} // namespace kestrelbay::testing
