#include "platform/win32/win32_steal_test_window.h"

#include "platform/win32/center_on_screen.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_dpi.h"
#include "platform/win32/window_activation.h"
#include "platform/win32/window_class.h"
#include "platform/win32/windows_line_breaks.h"

#include <algorithm>

namespace kestrelbay {
namespace {

constexpr wchar_t className[] = L"KestrelbayStealTest";
// A caption without a system menu: no close, minimise or maximise box, and
// no Alt+Space menu to close it from either.
constexpr DWORD windowStyle = WS_POPUP | WS_CAPTION;
constexpr DWORD windowExStyle = WS_EX_TOPMOST;
constexpr SIZE contentSize{300, 150};
constexpr RECT messageArea{20, 20, 280, 130};

} // namespace

Win32StealTestWindow::Win32StealTestWindow(const StealTestTexts& texts) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    registerWindowClass(instance, className, windowProc, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    window_ = CreateWindowExW(windowExStyle, className, widen(texts.title).c_str(), windowStyle,
                              CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, nullptr, nullptr, instance, nullptr);
    if (!window_)
        return;
    const UINT dpi = windowDpi(window_);
    const SIZE frame = windowSizeFor(SIZE{scaled(contentSize.cx, dpi), scaled(contentSize.cy, dpi)},
                                     windowStyle, windowExStyle, false, dpi);
    SetWindowPos(window_, nullptr, 0, 0, frame.cx, frame.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    centerOnScreen(window_);

    const std::wstring message = widen(withWindowsLineBreaks(texts.message));
    message_ = CreateWindowExW(0, L"STATIC", message.c_str(), WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX,
                               0, 0, 0, 0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(messageId)),
                               instance, nullptr);
    font_ = GdiFont::messageFont(dpi);
    font_.applyTo(message_);
    // A STATIC centres its lines across, not down: its height is the
    // text's, in the middle of the message's area.
    const int width = scaled(messageArea.right - messageArea.left, dpi);
    const int height = scaled(messageArea.bottom - messageArea.top, dpi);
    RECT bounds{0, 0, width, 0};
    if (const HDC context = GetDC(message_)) {
        const HGDIOBJ before = SelectObject(context, font_.handle());
        DrawTextW(context, message.c_str(), static_cast<int>(message.size()), &bounds,
                  DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
        SelectObject(context, before);
        ReleaseDC(message_, context);
    }
    const int textHeight = std::min(height, static_cast<int>(bounds.bottom));
    MoveWindow(message_, scaled(messageArea.left, dpi),
               scaled(messageArea.top, dpi) + (height - textHeight) / 2, width, textHeight, FALSE);
}

Win32StealTestWindow::~Win32StealTestWindow() {
    if (window_)
        DestroyWindow(window_);
}

void Win32StealTestWindow::present() {
    if (window_)
        presentWindow(window_, HWND_TOPMOST, window_);
}

LRESULT CALLBACK Win32StealTestWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        // It has no close control, and Alt+F4 closes it no more: it goes
        // when its test ends.
        return 0;
    case WM_CTLCOLORSTATIC:
        // The message stands on the window's own text background.
        SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace kestrelbay
