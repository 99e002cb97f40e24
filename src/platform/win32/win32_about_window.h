#pragma once

#include "platform/front_end.h"
#include "platform/win32/gdi_font.h"
#include "platform/win32/window_activation.h"

#include <windows.h>

namespace kestrelbay {

// The About window: the application's icon, its name, version and what it
// does, and a Close button. Closing it only hides it, so it can be shown
// again as it was.
class Win32AboutWindow final : public WindowView {
  public:
    // Control ids; the Close button is IDOK.
    static constexpr int iconId = 200;
    static constexpr int nameId = 201;
    static constexpr int versionId = 202;
    static constexpr int summaryId = 203;

    explicit Win32AboutWindow(const AboutContent& content);
    ~Win32AboutWindow() override;

    void present() override;
    OwnWindow ownWindow() const override;
    void whenActive(OwnWindowRaiser::Done done) override;

    HWND window() const { return window_; }

  private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    // Fonts, icon and places of everything at the window's DPI.
    void layOut();

    HWND window_ = nullptr;
    HWND icon_ = nullptr;
    HWND name_ = nullptr;
    HWND version_ = nullptr;
    HWND summary_ = nullptr;
    HWND close_ = nullptr;
    HICON iconImage_ = nullptr;
    bool iconOwned_ = false;
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    GdiFont textFont_;
    GdiFont nameFont_;
    ActivationWaits waits_;
};

} // namespace kestrelbay
