#include "app/command_line.h"
#include "app/display_loss.h"
#include "app/gnome_removal.h"
#include "app/gui_application.h"
#include "app/launch_token.h"
#include "app/parvane_app.h"
#include "app/quit_on_signals.h"
#include "app/single_instance.h"
#include "app/source_choice.h"
#include "app/source_run.h"
#include "app/watch_mode.h"
#include "platform/clock.h"
#include "platform/icu/icu_date_formatting.h"
#include "platform/icu/icu_text_comparison.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_file_opener.h"
#include "platform/qt/qt_file_writer.h"
#include "platform/qt/qt_front_end.h"
#include "platform/qt/qt_main_loop.h"
#include "platform/qt/qt_socket_poller.h"
#include "platform/qt/qt_tray_hosts.h"
#include "platform/xdg/xdg_autostart_login_item.h"
#include "ui/texts.h"

#include <QSocketNotifier>

#include <csignal>
#include <iostream>
#include <memory>
#include <optional>

int main(int argc, char* argv[]) {
    using namespace kestrelbay;

    // A reader that closed our stdout must not take the whole utility down.
    std::signal(SIGPIPE, SIG_IGN);
    // Before anything is set up in the desktop: a signal then must not skip the tidying up.
    QuitOnSignals quitOnSignals;

    const CommandLine commandLine = answerCommandLine(argc, argv);
    if (commandLine.exitCode)
        return *commandLine.exitCode;
    if (commandLine.removeGnomeExtension)
        return removeGnomeExtension(std::cout, std::cerr);
    if (commandLine.watch)
        return runWatch(argc, argv,
                        commandLine.json ? ActivationWatch::Format::Json : ActivationWatch::Format::Text,
                        quitOnSignals);

    const SessionEnvironment session = SessionEnvironment::fromProcess();
    // Before Qt opens a display connection of its own.
    DisplayLossReport displayLoss(std::cerr);
    GuiApplication gui(argc, argv);
    const auto makeApplication = [&gui] { gui.make(); };

    // Before any source starts: a second start must not touch what the first one set up. Where no
    // source fits, the choice only explains why, and no application may be made (there is no display).
    std::optional<SingleInstance> instance;
    // Before the application, which they outlive; the loop is made once Qt runs.
    std::optional<QtMainLoop> loop;
    QtFrontEnd frontEnd;
    // The window a later start asks for exists only once the application runs.
    std::unique_ptr<ParvaneApp> app;
    // Read before Qt starts: its X11 platform takes DESKTOP_STARTUP_ID for itself.
    const LaunchToken launch{qEnvironmentVariable("XDG_ACTIVATION_TOKEN"),
                             qEnvironmentVariable("DESKTOP_STARTUP_ID")};
    if (!candidatesFor(session, knownSources()).empty()) {
        instance.emplace(SingleInstance::claim(session, launch, makeApplication, std::cout, std::cerr));
        if (const std::optional<int> exitStatus = instance->exitStatus())
            return *exitStatus;
        // Until the application runs there is no window, and a second start
        // is told so instead of being told a window came to the front.
        instance->onShowRequested([&app](const LaunchToken& token, InstanceService::Decided decided) {
            if (!app)
                return false;
            useLaunchToken(token);
            app->menuBarController->bringEventsWindowForward(decided);
            return true;
        });
    }

    QtSocketPoller poller;
    QtDialogs dialogs(texts::appName);
    const auto ask = [&dialogs, &quitOnSignals](const SourceQuestion& question) {
        const auto cancelOnSignal = quitOnSignals.closeDialogOnSignal();
        return askInAlert(dialogs, question);
    };
    SourceChoice choice =
        chooseSource(SourceContext{session, std::cerr, poller, false, ask}, knownSources(), makeApplication);
    StartedSource* const started = std::get_if<StartedSource>(&choice);
    if (!started) {
        const auto closeOnSignal = gui.made() ? quitOnSignals.closeDialogOnSignal() : nullptr;
        return gui.endBeforeLoop(tellNoSource(choice, std::cerr, gui.made() ? &dialogs : nullptr));
    }
    gui.make();

    loop.emplace();
    SystemClock clock;
    IcuDateFormatting dates;
    IcuTextComparison text;
    QtFileOpener fileOpener;
    QtFileWriter fileWriter;
    XdgAutostartLoginItem loginItem(QCoreApplication::applicationFilePath());
    QtTrayHosts trayHosts;
    // Outlives the controller, which runSource below ends first.
    const std::unique_ptr<StatusPanel> panel =
        started->statusPanel ? started->statusPanel(std::cerr) : nullptr;
    app = std::make_unique<ParvaneApp>(PlatformServices{*started->source, clock, dates, text, dialogs,
                                                        fileOpener, fileWriter, std::cout, std::cerr,
                                                        loginItem, trayHosts, frontEnd, *loop, panel.get()});
    SimpleMenuBarController& controller = *app->menuBarController;
    // The launcher shows that we start until a window of ours appears; in
    // the tray or a panel none does, so the start is over now.
    if (controller.reach() != SimpleMenuBarController::Reach::Window)
        useLaunchToken(LaunchToken{QString(), launch.startupId});
    const SourceFront front{
        // Only a desktop that is gone ends the process: the session is over.
        .lost = [&displayLoss](const std::string& message) { displayLoss.report(message); },
        // The record, the tray and export stay while the source tries again.
        .paused = [&controller](const std::string& message) { controller.monitoringPaused(message); },
        .resumed = [&controller](const std::string& message) { controller.monitoringResumed(message); },
        .running = [&quitOnSignals] { quitOnSignals.endEventLoopOnSignal(); },
        // The monitor observes the source, so it goes first.
        .stopObserving = [&app] { app.reset(); },
    };
    const int status = runSource(std::move(started->source), std::cerr, front);
    // The instance's name and lock are given back once the source has tidied up.
    instance.reset();
    quitOnSignals.stop();
    return gui.endAfterLoop(status);
}
