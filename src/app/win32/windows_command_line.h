#pragma once

#include "app/command_line.h"

#include <ostream>
#include <string>
#include <vector>

namespace kestrelbay {

// Reads --help, --version, --watch and --json from the arguments after the
// program's name (UTF-8); what --help and --version print goes to out, a
// usage error to err. Every other argument is ignored, as on Linux.
CommandLine readWindowsCommandLine(const std::vector<std::string>& arguments, std::ostream& out,
                                   std::ostream& err);

} // namespace kestrelbay
