#pragma once

#include "watch/activation_watch.h"

namespace kestrelbay {

// kestrelbay --watch: no tray, no window and no claim on the session's one
// instance; the source that fits the session, printing each activation on
// standard output until SIGINT or SIGTERM. The process's exit status: 0
// when interrupted, 1 when the desktop went away, as for the tray otherwise.
int runWatch(int& argc, char** argv, ActivationWatch::Format format);

} // namespace kestrelbay
