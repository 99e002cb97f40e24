#pragma once

#include <windows.h>

namespace kestrelbay {

// Registers one of our top-level window classes, with the arrow cursor, the
// given background and our binoculars as its icon. Each window asks again;
// a class already registered is left as it is.
void registerWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, HBRUSH background);

} // namespace kestrelbay
