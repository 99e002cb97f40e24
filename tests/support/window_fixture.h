#pragma once

#include "platform/qt/qt_front_end.h"
#include "platform/qt/qt_main_loop.h"
#include "support/fake_file_opener.h"
#include "support/fake_file_writer.h"
#include "support/monitor_fixture.h"
#include "support/scripted_dialogs.h"
#include "ui/focus_window.h"
#include "ui/modal_dialogs.h"

namespace kestrelbay::testing {

// A monitor on fakes plus everything an events window on the Qt front end
// talks to, in a locale with a 24-hour clock. Needs the QApplication.
struct QtWindowFixture : MonitorFixture {
    QtWindowFixture() : MonitorFixture("en_GB", "UTC") {}

    FocusWindowServices services() { return {frontEnd, loop, {dialogs, opener, writer, dates, clock}}; }

    QtFrontEnd frontEnd;
    QtMainLoop loop;
    ScriptedDialogs scripted;
    ModalDialogs dialogs{scripted};
    FakeFileOpener opener;
    FakeFileWriter writer;
};

} // namespace kestrelbay::testing
