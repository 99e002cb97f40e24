#pragma once

#include "child_process.h"

#include <string>
#include <vector>

namespace kestrelbay::testing {

// The real binary, started as a session starts it (with arguments, e.g.
// "--watch"), with options' environment: what it prints is read through
// output(), its standard error goes to options.logFile.
ChildProcess startKestrelbay(ChildProcess::Options options, const std::vector<std::string>& arguments = {});

} // namespace kestrelbay::testing
