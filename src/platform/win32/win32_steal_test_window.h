#pragma once

#include "platform/front_end.h"
#include "platform/win32/gdi_font.h"

#include <windows.h>

namespace kestrelbay {

// The focus-steal test's window: 300 x 150, titled, with no control to close,
// minimise or resize it, above ordinary windows, centred, its message in the
// middle. Destroying the object destroys the window.
class Win32StealTestWindow final : public StealTestView {
  public:
    static constexpr int messageId = 100;

    explicit Win32StealTestWindow(const StealTestTexts& texts);
    ~Win32StealTestWindow() override;

    void present() override;

    HWND window() const { return window_; }

  private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
    HWND message_ = nullptr;
    GdiFont font_;
};

} // namespace kestrelbay
