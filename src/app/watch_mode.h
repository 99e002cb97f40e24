#pragma once

#include "app/quit_on_signals.h"
#include "watch/activation_watch.h"

namespace kestrelbay {

// kestrelbay --watch: no tray, no window and no claim on the session's one
// instance; the source that fits the session, printing each activation on
// standard output until SIGINT or SIGTERM. The process's exit status: 0
// when interrupted, 1 when the desktop went away, as for the tray otherwise.
// quitOnSignals is main's, made before anything else, so that a signal that
// comes while the source starts still lets it take back what it set up.
int runWatch(int& argc, char** argv, ActivationWatch::Format format, QuitOnSignals& quitOnSignals);

} // namespace kestrelbay
