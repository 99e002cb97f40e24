#include "app/watch_mode.h"

#include "app/source_choice.h"
#include "platform/clock.h"
#include "platform/qt/qt_socket_poller.h"

#include <QCoreApplication>

#include <iostream>
#include <memory>

namespace kestrelbay {

int runWatch(int& argc, char** argv, ActivationWatch::Format format, QuitOnSignals& quitOnSignals) {
    // No display of Qt's own: the watch works over ssh as well, given the session's variables.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kestrelbay"));
    const SessionEnvironment session = SessionEnvironment::fromProcess();

    QtSocketPoller poller;
    SourceChoice choice =
        chooseSource(SourceContext{session, std::cerr, poller, true}, knownSources(), [] {});
    if (!choice.source) {
        std::cerr << choice.message << std::flush;
        return choice.exitStatus;
    }

    SystemClock clock;
    const ProcessInspector processes;
    // A reader that went away (`kestrelbay --watch | head`) ends the watch.
    auto watch = std::make_unique<ActivationWatch>(*choice.source, clock, processes, std::cout, format,
                                                   [] { QCoreApplication::exit(0); });
    bool lost = false;
    choice.source->run(
        ActivationSource::Handlers{[&lost](const std::string& message) {
                                       std::cerr << message << std::endl;
                                       lost = true;
                                       QCoreApplication::exit(1);
                                   },
                                   [](const std::string& message) { std::cerr << message << std::endl; },
                                   [](const std::string& message) { std::cerr << message << std::endl; }});
    if (lost)
        return 1;
    std::cerr << "Kestrelbay: watching application switches (" << choice.name << "); Ctrl+C ends\n"
              << std::flush;
    // A signal caught since main began ends the loop as soon as it runs.
    quitOnSignals.endEventLoopOnSignal();
    const int status = QCoreApplication::exec();
    // The watch observes the source, so it goes first; the source goes while
    // the application still runs: it may unload what it left in the desktop
    // (a KWin script) over the bus.
    watch.reset();
    choice.source.reset();
    quitOnSignals.stop();
    return status;
}

} // namespace kestrelbay
