#include "app/gui_application.h"

#include "app/teardown_deadline.h"
#include "build_info.h"
#include "platform/qt/app_icon.h"

#include <QLibraryInfo>
#include <QVersionNumber>

#include <cstdlib>
#include <iostream>

namespace kestrelbay {

GuiApplication::GuiApplication(int& argc, char** argv) : argc_(argc), argv_(argv) {}

void GuiApplication::make() {
    if (application_)
        return;
    application_.emplace(argc_, argv_);
    QApplication::setApplicationName(QLatin1String(applicationName));
    QApplication::setApplicationVersion(QLatin1String(applicationVersion));
    // Our windows' Wayland app id, so that they are named from our desktop
    // entry like anyone else's (and the compositor finds our icon).
    QGuiApplication::setDesktopFileName(QLatin1String(applicationId));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(applicationIcon());
}

int GuiApplication::endBeforeLoop(int status) {
    return endAfterLoop(status);
}

int GuiApplication::endAfterLoop(int status) {
    if (!application_)
        return status;
    // Everything of ours is tidied up by now (a KWin script unloaded, the
    // bus name given back); what is left is Qt's own.
    std::cout << std::flush;
    std::cerr << std::flush;
    // Where its teardown often hangs, the system frees what Qt holds.
    if (teardownOftenHangs())
        std::_Exit(status);
    // Later versions hang too, rarely: Qt 6.8's was seen to after a dialog on
    // a loaded machine. So the teardown gets a deadline.
    armTeardownDeadline(status, std::chrono::seconds(5));
    return status;
}

bool GuiApplication::teardownOftenHangs() {
    // Qt's Wayland platform can hang in its teardown: its event thread waits
    // in wl_display_read_events() for a read the main thread never makes, and
    // the main thread waits for the event thread. Qt 6.4 does so about one
    // exit in ten after a dialog, and at Quit.
    return QLibraryInfo::version() < QVersionNumber(6, 5) &&
           QGuiApplication::platformName() == QLatin1String("wayland");
}

} // namespace kestrelbay
