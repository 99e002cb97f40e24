#pragma once

#include <string>
#include <vector>

namespace kestrelbay::testing {

struct GioExec {
    std::vector<std::string> argv;
    std::string error;              // empty when GLib read the entry
    bool acceptedAsAppInfo = false; // GDesktopAppInfo loads it and finds its program
};

// The command line GLib would run for a desktop entry file: the Exec value
// read with GKeyFile, field codes expanded and the line split, in the order
// GIO follows when it launches an entry.
GioExec readExecThroughGio(const std::string& desktopFile);

} // namespace kestrelbay::testing
