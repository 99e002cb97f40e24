#include "app/win32/windows_command_line.h"

#include "build_info.h"

#include <algorithm>

namespace kestrelbay {

namespace {

constexpr const char* helpText =
    "Usage: kestrelbay.exe [options]\n"
    "Sits in the notification area and records every change of the active application;\n"
    "a quick switch (under 2 s, to an application with another name) is marked *.\n"
    "Each recorded switch is also printed on standard output when it goes to a console,\n"
    "a pipe or a file.\n"
    "\n"
    "  kestrelbay.exe                    start in the notification area\n"
    "  kestrelbay.exe --watch [--json]   print each switch with its process and window\n"
    "                                    title until Ctrl+C\n"
    "\n"
    "Options:\n"
    "  -h, --help     Displays help on commandline options.\n"
    "  -v, --version  Displays version information.\n"
    "  --watch        No tray: one line per application switch (time, name, id, * for a\n"
    "                 quick switch, pid, executable, command line and title) until Ctrl+C.\n"
    "  --json         With --watch: JSON Lines, one object per switch.\n"
    "\n"
    "More in Kestrelbay's README.md and its docs/ folder (docs/watch.md for the watch's\n"
    "lines, JSON keys and exit statuses).\n";

} // namespace

CommandLine readWindowsCommandLine(const std::vector<std::string>& arguments, std::ostream& out,
                                   std::ostream& err) {
    const auto given = [&arguments](std::initializer_list<const char*> names) {
        return std::any_of(arguments.begin(), arguments.end(), [&names](const std::string& argument) {
            return std::any_of(names.begin(), names.end(),
                               [&argument](const char* name) { return argument == name; });
        });
    };
    CommandLine answer;
    answer.watch = given({"--watch", "/watch"});
    answer.json = given({"--json", "/json"});
    if (given({"-h", "--help", "-?", "/?", "/h", "/help"})) {
        out << helpText << std::flush;
        answer.exitCode = 0;
    } else if (given({"-v", "--version", "/version"})) {
        out << "Kestrelbay " << applicationVersion << '\n' << std::flush;
        answer.exitCode = 0;
    } else if (answer.json && !answer.watch) {
        err << "Kestrelbay: --json goes with --watch (try kestrelbay.exe --watch --json)\n" << std::flush;
        answer.exitCode = 2;
    }
    return answer;
}

} // namespace kestrelbay
