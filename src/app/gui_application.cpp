#include "app/gui_application.h"

#include "build_info.h"
#include "menubar/app_icon.h"

#include <cstdlib>
#include <iostream>

namespace kestrelbay {

GuiApplication::GuiApplication(int& argc, char** argv) : argc_(argc), argv_(argv) {}

void GuiApplication::make() {
    if (application_)
        return;
    application_.emplace(argc_, argv_);
    QApplication::setApplicationName(QStringLiteral("Kestrelbay"));
    QApplication::setApplicationVersion(QLatin1String(applicationVersion));
    // Our windows' Wayland app id, so that they are named from our desktop
    // entry like anyone else's (and the compositor finds our icon).
    QGuiApplication::setDesktopFileName(QLatin1String(applicationId));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(applicationIcon());
}

int GuiApplication::endBeforeLoop(int status) {
    if (!application_)
        return status;
    // Qt 6.4's Wayland platform can hang in its teardown after a dialog ran
    // before the main loop (its event thread waits for a read the main thread
    // never makes). Nothing is left to clean up here.
    std::cout << std::flush;
    std::cerr << std::flush;
    std::_Exit(status);
}

} // namespace kestrelbay
