#pragma once

#include <chrono>

namespace kestrelbay {

// Gives the rest of the process a deadline: if it has not reached exit()'s
// handlers `limit` after this call, it ends there with `status`, saying so on
// standard error. For a teardown in a library that can hang, where waiting
// for ever would leave a process the user cannot end by quitting it. Call it
// once, right before the objects that may hang are destroyed; the handlers
// exit() runs (a sanitizer's leak check, say) are not bounded.
void armTeardownDeadline(int status, std::chrono::milliseconds limit);

} // namespace kestrelbay
