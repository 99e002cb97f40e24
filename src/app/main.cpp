#include "app/command_line.h"
#include "app/display_loss.h"
#include "app/parvane_app.h"
#include "app/quit_on_signals.h"
#include "app/single_instance.h"
#include "app/source_choice.h"
#include "menubar/app_icon.h"
#include "platform/clock.h"
#include "platform/icu/icu_date_formatting.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_file_opener.h"
#include "platform/xdg/xdg_autostart_login_item.h"

#include <QApplication>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>

int main(int argc, char* argv[]) {
    using namespace kestrelbay;

    // A reader that closed our stdout must not take the whole utility down.
    std::signal(SIGPIPE, SIG_IGN);

    if (const std::optional<int> exitCode = answerCommandLine(argc, argv))
        return *exitCode;

    const SessionEnvironment session = SessionEnvironment::fromProcess();
    // Before Qt opens a display connection of its own.
    DisplayLossReport displayLoss(std::cerr);
    // Made before the first source that talks through Qt, or after the choice.
    std::optional<QApplication> application;
    const auto makeApplication = [&] {
        if (application)
            return;
        application.emplace(argc, argv);
        QApplication::setApplicationName("Kestrelbay");
        QApplication::setApplicationVersion(KESTRELBAY_VERSION);
        // Our windows' Wayland app id, so that they are named from our desktop
        // entry like anyone else's (and the compositor finds our icon).
        QGuiApplication::setDesktopFileName(QStringLiteral("com.kestrelbay.Kestrelbay"));
        QApplication::setQuitOnLastWindowClosed(false);
        QApplication::setWindowIcon(applicationIcon());
    };
    // Before any source starts: a second start must not touch what the first one set up. Where no
    // source fits, the choice only explains why, and no application may be made (there is no display).
    std::optional<SingleInstance> instance;
    if (!candidatesFor(session, knownSources()).empty()) {
        instance.emplace(SingleInstance::claim(makeApplication, std::cout, std::cerr));
        if (const std::optional<int> exitStatus = instance->exitStatus())
            return *exitStatus;
    }

    SourceChoice choice = chooseSource(session, knownSources(), std::cerr, makeApplication);
    if (!choice.source) {
        std::cerr << choice.message << std::flush;
        if (application) {
            // Qt 6.4's Wayland platform can hang in its teardown after a dialog
            // ran before the main loop (its event thread waits for a read the
            // main thread never makes). Nothing is left to clean up here.
            std::cout << std::flush;
            std::_Exit(choice.exitStatus);
        }
        return choice.exitStatus;
    }
    makeApplication();

    SystemClock clock;
    IcuDateFormatting dates;
    QtDialogs dialogs;
    QtFileOpener fileOpener;
    XdgAutostartLoginItem loginItem(QCoreApplication::applicationFilePath());
    ParvaneApp app(PlatformServices{choice.source->activations(), clock, dates, dialogs, fileOpener,
                                    std::cout, loginItem});
    if (instance)
        instance->onShowRequested([&app] { app.menuBarController->showEventsWindow(); });
    // Declared after the source, so that it is gone before the source tidies up.
    QuitOnSignals quitOnSignals;
    bool lost = false;
    choice.source->run([&lost, &displayLoss](const std::string& message) {
        displayLoss.report(message);
        lost = true;
        QApplication::exit(1);
    });
    // exit() does nothing before the loop runs, so a source lost at once ends here.
    if (lost)
        return 1;
    return QApplication::exec();
}
