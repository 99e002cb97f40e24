#pragma once

#include "platform/running_application.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <utility>

namespace kestrelbay {

// Names the application behind a window or process from what Windows lets
// anyone read of it: its program file's path and version resource, and a
// packaged app's AppUserModelID.
class Win32ApplicationReader {
  public:
    // The application of window, which processId owns: for the frame of a
    // UWP app, the app inside it.
    RunningApplication applicationOfWindow(HWND window, DWORD processId);
    // The application a process stands for; no names when it cannot be
    // opened (elevated, protected, gone).
    RunningApplication applicationOf(DWORD processId);

  private:
    // Reading the version resource means reading the program file; a
    // process keeps its program, so what was read holds while it lives.
    std::map<std::pair<DWORD, std::uint64_t>, RunningApplication> known_;
};

} // namespace kestrelbay
