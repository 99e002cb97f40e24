#pragma once

#include "platform/front_end.h"
#include "platform/win32/gdi_font.h"
#include "platform/win32/window_activation.h"

#include <windows.h>

#include <array>
#include <string>

namespace kestrelbay {

class Win32MainLoop;
class Win32Menu;

// The events window as a top-level Win32 window above ordinary windows: the
// report in a read-only EDIT in a fixed-pitch font, a rule, and the three
// buttons at the bottom left; with commands, the menu in a menu bar and a
// notice above the report.
class Win32EventsWindow final : public EventsWindowView {
  public:
    // Control ids, for WM_COMMAND and for whoever looks the controls up.
    static constexpr int reportId = 100;
    static constexpr std::array<int, 3> buttonIds{101, 102, 103}; // the steal test, Clear Events, Export
    static constexpr int noticeId = 104;

    Win32EventsWindow(const EventsWindowTexts& texts, EventsWindowEvents& events, Win32MainLoop& loop);
    ~Win32EventsWindow() override;

    void showReport(const std::string& report) override;
    bool isOpen() const override;
    // The menu must be a Win32Menu (a front end is only handed its own) and
    // outlive the window, or be taken away first.
    void setCommands(MenuView* menu, const std::string& notice) override;
    void present() override;
    OwnWindow ownWindow() const override;
    void whenActive(OwnWindowRaiser::Done done) override;

    HWND window() const { return window_; }

  private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void createControls(const EventsWindowTexts& texts);
    void makeFonts();
    void placeControls();
    int noticeHeight(int width) const;
    // The report area's height, as it is now.
    int reportHeight() const;
    // Resizes the window so that the report area keeps `height`.
    void keepReportHeight(int height);
    void removeMenuBar();
    // Runs the command whose entry shows Ctrl with this letter; false when
    // none is shown or it is disabled.

    EventsWindowEvents& events_;
    HWND window_ = nullptr;
    HWND report_ = nullptr;
    HWND separator_ = nullptr;
    std::array<HWND, 3> buttons_{};
    HWND notice_ = nullptr;
    HWND focus_ = nullptr; // the control that had the focus when the window was left
    HMENU menuBar_ = nullptr;
    Win32Menu* menu_ = nullptr;
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    GdiFont reportFont_;
    GdiFont controlFont_;
    std::wstring shownReport_;
    bool closed_ = false;
    ActivationWaits waits_;
};

} // namespace kestrelbay
