#pragma once

#include "core/simple_focus_monitor.h"

#include <string>

namespace kestrelbay {

// The events window's whole text: the statistics header, the note, and the
// event list newest first. Built afresh from the store on every call.
std::string reportText(const SimpleFocusMonitor& monitor);

} // namespace kestrelbay
