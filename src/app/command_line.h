#pragma once

#include <optional>

namespace kestrelbay {

// What the command line asks for.
struct CommandLine {
    // Set when the process should end now with this status (--help,
    // --version, a usage error).
    std::optional<int> exitCode;
    // --watch: print activations on standard output instead of sitting in the tray.
    bool watch = false;
    // --json, with --watch: one JSON object per line.
    bool json = false;
    // --remove-gnome-extension: take what Kestrelbay added out of the user's GNOME, and end.
    bool removeGnomeExtension = false;
};

// Reads --help, --version, --watch, --json and --remove-gnome-extension;
// every other argument is ignored.
CommandLine answerCommandLine(int argc, char* argv[]);

} // namespace kestrelbay
