#include "app/gui_application.h"

#include "build_info.h"
#include "menubar/app_icon.h"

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
    if (!application_ || !teardownMayHang())
        return status;
    // Everything of ours is tidied up by now (a KWin script unloaded, the
    // bus name given back); what is left is Qt's own, and the system frees it.
    std::cout << std::flush;
    std::cerr << std::flush;
    std::_Exit(status);
}

bool GuiApplication::teardownMayHang() {
    // Qt 6.4's Wayland platform can hang in its teardown (seen about one exit
    // in ten after a dialog, and at Quit): its event thread waits for a read
    // the main thread never makes. Later versions have not been seen to.
    return QLibraryInfo::version() < QVersionNumber(6, 5) &&
           QGuiApplication::platformName() == QLatin1String("wayland");
}

} // namespace kestrelbay
