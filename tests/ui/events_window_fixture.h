#pragma once

#include "support/fake_file_opener.h"
#include "support/fake_file_writer.h"
#include "support/fake_front_end.h"
#include "support/fake_main_loop.h"
#include "support/monitor_fixture.h"
#include "support/save_panel_hook.h"
#include "support/scripted_dialogs.h"
#include "ui/focus_window.h"
#include "ui/report_text.h"

#include <chrono>
#include <memory>
#include <string>

namespace kestrelbay::testing {

// A monitor on fakes plus everything an events window talks to.
struct EventsWindowFixture : MonitorFixture {
    EventsWindowFixture() : MonitorFixture("en_GB", "UTC") {}

    FocusWindowServices services() { return {frontEnd, loop, {dialogs, opener, writer, dates, clock}}; }
    // A window as the menu's command opens it.
    std::unique_ptr<FocusWindow> open() {
        std::unique_ptr<FocusWindow> window;
        presentEventsWindow(window, monitor, services());
        return window;
    }
    void record(const std::string& name, double after = 3.0) {
        clock.advance(after);
        monitor->handleActivation({RunningApplication{name, "test." + name}});
    }
    void tick() { loop.advance(FocusWindow::refreshInterval); }
    std::string report() const { return reportText(*monitor); }

    ScriptedDialogs scripted;
    SavePanelHook hook{scripted};
    ModalDialogs dialogs{hook};
    FakeFileOpener opener;
    FakeFileWriter writer;
    FakeFrontEnd frontEnd;
    FakeMainLoop loop;
};

} // namespace kestrelbay::testing
