#include "app/watch_mode.h"

#include "app/source_choice.h"
#include "app/source_run.h"
#include "build_info.h"
#include "platform/clock.h"
#include "platform/desktop/process_details.h"
#include "platform/icu/icu_text_comparison.h"
#include "platform/qt/qt_socket_poller.h"

#include <QCoreApplication>

#include <unistd.h>

#include <iostream>
#include <memory>

namespace kestrelbay {

int runWatch(int& argc, char** argv, ActivationWatch::Format format, QuitOnSignals& quitOnSignals) {
    // No display of Qt's own: the watch works over ssh as well, given the session's variables.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(applicationName));
    const SessionEnvironment session = SessionEnvironment::fromProcess();

    QtSocketPoller poller;
    // Ctrl+C at a question is a no, and ends the watch as any no does.
    const auto ask = [&quitOnSignals](const SourceQuestion& question) {
        return askInTerminal(STDIN_FILENO, std::cerr, question, quitOnSignals.caught());
    };
    SourceChoice choice =
        chooseSource(SourceContext{session, std::cerr, poller, true, ask}, knownSources(), [] {});
    StartedSource* const started = std::get_if<StartedSource>(&choice);
    if (!started)
        return tellNoSource(choice, std::cerr, nullptr);

    SystemClock clock;
    const IcuTextComparison text;
    const ProcessInspector processes;
    // A reader that went away (`kestrelbay --watch | head`) ends the watch.
    auto watch = std::make_unique<ActivationWatch>(*started->source, clock, text, processes, std::cout,
                                                   format, [] { QCoreApplication::exit(0); });
    const SourceFront front{
        .lost = [](const std::string& message) { std::cerr << message << std::endl; },
        .running =
            [&started, &quitOnSignals] {
                std::cerr << "Kestrelbay: watching application switches (" << started->name
                          << "); Ctrl+C ends\n"
                          << std::flush;
                // A signal caught since main began ends the loop as soon as it runs.
                quitOnSignals.endEventLoopOnSignal();
            },
        // The watch observes the source, so it goes first.
        .stopObserving = [&watch] { watch.reset(); },
    };
    const int status = runSource(std::move(started->source), std::cerr, front);
    quitOnSignals.stop();
    return status;
}

} // namespace kestrelbay
