#pragma once

#include "platform/dialogs.h"
#include "platform/win32/gdi_font.h"

#include <windows.h>

#include <string>

namespace kestrelbay {

// The one window that tells the user something without asking: a headline,
// the details and an OK button that hides it. The next notice updates it in
// place. It shows without taking the focus, which would be recorded as a
// switch the user never made, and stays above other windows until hidden.
class Win32NoticeWindow {
  public:
    explicit Win32NoticeWindow(std::wstring title);
    Win32NoticeWindow(const Win32NoticeWindow&) = delete;
    Win32NoticeWindow& operator=(const Win32NoticeWindow&) = delete;
    ~Win32NoticeWindow();

    void show(const Notice& notice);

    HWND handle() const { return window_; }

    static constexpr int headlineId = 200;
    static constexpr int detailsId = 201;

  private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void layOut();
    void makeFonts();

    std::wstring title_;
    HWND window_ = nullptr;
    HWND icon_ = nullptr;
    HWND headline_ = nullptr;
    HWND details_ = nullptr;
    HWND ok_ = nullptr;
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    GdiFont font_;
    GdiFont boldFont_;
};

} // namespace kestrelbay
