#pragma once

#include "child_process.h"

namespace kestrelbay::testing {

// The real binary, started as a session starts it, with options' environment:
// what it prints is read through output(), its standard error goes to
// options.logFile.
ChildProcess startKestrelbay(ChildProcess::Options options);

} // namespace kestrelbay::testing
