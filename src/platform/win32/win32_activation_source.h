#pragma once

#include "platform/activation_source.h"
#include "platform/win32/win32_application_reader.h"

#include <windows.h>

#include <optional>
#include <string>

namespace kestrelbay {

// Watches the foreground window through WinEvents: Windows queues one event
// per change, in order, to the thread that hooked them, which must run a
// message loop. A window restored from the taskbar may come to the front
// without a foreground event on some systems, so a restore is read too.
class Win32ActivationSource final : public ActivationSource {
  public:
    // Hooks on the calling thread; the window in front now is the baseline.
    Win32ActivationSource();
    ~Win32ActivationSource() override;

  private:
    static void CALLBACK handleEvent(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object, LONG child,
                                     DWORD thread, DWORD time);
    void windowCameForward(HWND window, DWORD thread);
    // The application of a window in front, or nothing when it is none.
    std::optional<RunningApplication> applicationInFront(HWND window, DWORD thread);

    Win32ApplicationReader reader_;
    HWINEVENTHOOK foregroundHook_ = nullptr;
    HWINEVENTHOOK restoreHook_ = nullptr;
};

} // namespace kestrelbay
