#include "command_line.h"

#include "build_info.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace kestrelbay {
namespace {

// Where the README is: installed beside the binary's bin/, or, run from a
// build tree, in the source tree it was built from.
QString readmePath() {
    const QDir bin(QCoreApplication::applicationDirPath());
    for (const QString& folder :
         {bin.filePath(QLatin1String(KESTRELBAY_DOC_FROM_BIN)), QStringLiteral(KESTRELBAY_SOURCE_DIR)}) {
        const QFileInfo readme(QDir(folder), QStringLiteral("README.md"));
        if (readme.isFile())
            return QDir::cleanPath(readme.absoluteFilePath());
    }
    return {};
}

QString moreText() {
    const QString readme = readmePath();
    if (readme.isEmpty())
        return QStringLiteral("\nMore in Kestrelbay's README.md and its docs/ folder.\n");
    return QStringLiteral("\nMore: %1, and the watch's lines, JSON keys and exit statuses in\n%2.\n")
        .arg(readme, QDir(QFileInfo(readme).path()).filePath(QStringLiteral("docs/watch.md")));
}

} // namespace

CommandLine answerCommandLine(int argc, char* argv[]) {
    // A short-lived core application gives the parser the program's name and
    // version without opening a display; the real application comes later.
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(applicationName));
    QCoreApplication::setApplicationVersion(QLatin1String(applicationVersion));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sits in the system tray and records every change of the active application;\n"
                       "a quick switch (under 2 s, to an application with another name) is marked *.\n"
                       "Each recorded switch is also printed on standard output.\n"
                       "\n"
                       "  kestrelbay                           start in the tray (the events window where\n"
                       "                                       there is no tray)\n"
                       "  kestrelbay --watch [--json]          print each switch with its process and\n"
                       "                                       window title until Ctrl+C\n"
                       "  kestrelbay --remove-gnome-extension  take Kestrelbay's GNOME Shell extension\n"
                       "                                       out of your GNOME"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption watch(
        QStringLiteral("watch"),
        QStringLiteral("No tray: one line per application switch (time, name, id, * for a quick switch, "
                       "and where the desktop tells them pid, executable, command line and title) until "
                       "Ctrl+C."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("With --watch: JSON Lines, one object per switch."));
    const QCommandLineOption removeGnomeExtension(
        QStringLiteral("remove-gnome-extension"),
        QStringLiteral("Remove Kestrelbay's GNOME Shell extension from your extensions folder and from "
                       "GNOME's enabled-extensions, say what was removed, and end."));
    parser.addOption(watch);
    parser.addOption(json);
    parser.addOption(removeGnomeExtension);
    // Qt's own options have one dash (-reverse, -stylesheet FILE): read as
    // clusters of short options they would be -v or -h, and the version or
    // the help would be printed instead of the option taking effect.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Unknown arguments are not an error: the utility ignores them.
    parser.parse(QCoreApplication::arguments());

    CommandLine answer;
    if (parser.isSet(help)) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        std::fputs(moreText().toLocal8Bit().constData(), stdout);
        answer.exitCode = 0;
    } else if (parser.isSet(version)) {
        std::printf("Kestrelbay %s\n", applicationVersion);
        answer.exitCode = 0;
    } else if (parser.isSet(json) && !parser.isSet(watch)) {
        std::fputs("Kestrelbay: --json goes with --watch (try kestrelbay --watch --json)\n", stderr);
        answer.exitCode = 2;
    } else if (parser.isSet(removeGnomeExtension) && parser.isSet(watch)) {
        std::fputs("Kestrelbay: --remove-gnome-extension goes alone, without --watch\n", stderr);
        answer.exitCode = 2;
    }
    answer.watch = parser.isSet(watch);
    answer.json = parser.isSet(json);
    answer.removeGnomeExtension = parser.isSet(removeGnomeExtension);
    return answer;
}

} // namespace kestrelbay
