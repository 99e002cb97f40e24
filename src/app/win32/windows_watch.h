#pragma once

#include "watch/activation_watch.h"

#include <ostream>

namespace kestrelbay {

// --watch: one line per switch on out until Ctrl+C (or the console closing)
// or until out can take no more; the exit status is the watch's (0).
int runWindowsWatch(ActivationWatch::Format format, std::ostream& out, std::ostream& err);

} // namespace kestrelbay
