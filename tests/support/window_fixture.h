#pragma once

#include "export/export_services.h"
#include "support/fake_file_opener.h"
#include "support/monitor_fixture.h"
#include "support/scripted_dialogs.h"

#include <QScreen>
#include <QWidget>

#include <cstdlib>

namespace kestrelbay::testing {

// A monitor on fakes plus the doubles an events window talks to, in a locale
// with a 24-hour clock.
struct WindowFixture : MonitorFixture {
    WindowFixture() : MonitorFixture("en_GB", "UTC") {}

    ScriptedDialogs dialogs;
    FakeFileOpener opener;
    ExportServices services{dialogs, opener, dates, clock};
};

// Whether a top-level window stands in the middle of its screen. The window
// frame is unknown until the window is shown, so it may tip the balance by
// its own thickness.
inline bool centredOnScreen(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QPoint off = frame.center() - window.screen()->availableGeometry().center();
    return std::abs(off.x()) <= frame.width() - window.width() + 1 &&
           std::abs(off.y()) <= frame.height() - window.height() + 1;
}

} // namespace kestrelbay::testing
