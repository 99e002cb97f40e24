#include "command_line.h"

#include "build_info.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace kestrelbay {

std::optional<int> answerCommandLine(int argc, char* argv[]) {
    // A short-lived core application gives the parser the program's name and
    // version without opening a display; the real application comes later.
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kestrelbay"));
    QCoreApplication::setApplicationVersion(QLatin1String(applicationVersion));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sits in the system tray and records every change of the active application;\n"
                       "quick switches (under 2 s, to another application) are marked with *.\n"
                       "Each recorded switch is also printed on standard output."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // Unknown arguments are not an error: the utility ignores them.
    parser.parse(QCoreApplication::arguments());

    if (parser.isSet(help)) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("Kestrelbay %s\n", applicationVersion);
        return 0;
    }
    return std::nullopt;
}

} // namespace kestrelbay
