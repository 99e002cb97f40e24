#include "command_line.h"

#include "build_info.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace kestrelbay {

CommandLine answerCommandLine(int argc, char* argv[]) {
    // A short-lived core application gives the parser the program's name and
    // version without opening a display; the real application comes later.
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(applicationName));
    QCoreApplication::setApplicationVersion(QLatin1String(applicationVersion));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Sits in the system tray and records every change of the active application;\n"
        "quick switches (under 2 s, to another application) are marked with *.\n"
        "Each recorded switch is also printed on standard output.\n"
        "\n"
        "With --watch it prints, instead, one line per switch until interrupted, e.g.\n"
        "  19:31:02.123 Firefox * id=firefox-esr pid=4242 exe=/usr/lib/firefox-esr/firefox-esr\n"
        "  cmd=firefox-esr title=\"Example Domain\"\n"
        "and with --json the same as one JSON object per line:\n"
        "  {\"time\":\"2026-12-15T19:31:02.123+01:00\",\"name\":\"Firefox\",\"id\":\"firefox-esr\",\n"
        "  \"quickSwitch\":true,\"pid\":4242,\"executable\":\"/usr/lib/firefox-esr/firefox-esr\",\n"
        "  \"commandLine\":[\"firefox-esr\"],\"title\":\"Example Domain\"}\n"
        "Keys: time, name, id, quickSwitch, pid, executable, commandLine, flatpak, snap,\n"
        "title; what the desktop does not tell is left out (wlroots compositors tell no\n"
        "process). The process is shown only when the desktop knows it, and is read\n"
        "only for your own processes."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption watch(
        QStringLiteral("watch"),
        QStringLiteral("No tray: print each application switch on standard output (time in milliseconds, "
                       "name, id, * for a quick switch, the process and the window title where the desktop "
                       "tells them) until Ctrl+C. Runs beside the tray instance; ends with status 1 when the "
                       "desktop goes away."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("With --watch: print JSON Lines, one object per switch."));
    const QCommandLineOption removeGnomeExtension(
        QStringLiteral("remove-gnome-extension"),
        QStringLiteral("Remove what Kestrelbay added to your GNOME: its GNOME Shell extension's copy in "
                       "~/.local/share/gnome-shell/extensions/ and its entry in GNOME's enabled-extensions "
                       "(other extensions are left alone), say what was removed, and end. Needs no running "
                       "GNOME; a running one stops the extension at once."));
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
