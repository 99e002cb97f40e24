#pragma once

#include <windows.h>

namespace kestrelbay {

// A function of a system DLL found at run time, for those Wine or older
// Windows versions lack: a static import of one would keep the program from
// loading at all. Null when the DLL is not loaded or does not export it.
template <class Function> Function systemFunction(const wchar_t* module, const char* name) {
    const HMODULE loaded = GetModuleHandleW(module);
    const FARPROC found = loaded ? GetProcAddress(loaded, name) : nullptr;
    // Through void(*)(), which converts to any function pointer type without a warning.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

} // namespace kestrelbay
