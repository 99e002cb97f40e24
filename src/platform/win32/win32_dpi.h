#pragma once

#include <windows.h>

namespace kestrelbay {

// Sizes are laid out in device-independent pixels (96 a inch) and drawn in
// the pixels of the window's monitor, as a per-monitor DPI aware program must.

// The window's DPI; the system's where Windows predates per-window DPI.
UINT windowDpi(HWND window);

int scaled(int dips, UINT dpi);

// The outer size of a window of this style whose client area is `client`.
SIZE windowSizeFor(SIZE client, DWORD style, DWORD exStyle, bool hasMenu, UINT dpi);

} // namespace kestrelbay
