#pragma once

#include <windows.h>

namespace kestrelbay {

// Moves a top-level window to the middle of the work area of the monitor the
// pointer is on (the primary one when that is unknown), keeping its size.
void centerOnScreen(HWND window);

} // namespace kestrelbay
