#include "platform/win32/win32_about_window.h"

#include "platform/win32/center_on_screen.h"
#include "platform/win32/control_keys.h"
#include "platform/win32/resource_ids.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_dpi.h"
#include "platform/win32/window_class.h"

#include <algorithm>
#include <string>
#include <utility>

namespace kestrelbay {
namespace {

constexpr wchar_t className[] = L"KestrelbayAbout";
// A dialog's frame: a close box, no minimise or maximise box, no resizing.
constexpr DWORD windowStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD windowExStyle = WS_EX_DLGMODALFRAME;
// The application's icon in the program's resources.
constexpr WORD applicationIcon = IDI_KESTRELBAY;

// Device-independent pixels.
constexpr int margin = 12;
constexpr int iconSize = 64;
constexpr int iconGap = 12;
constexpr int textWidth = 300;
constexpr int lineGap = 4;
constexpr SIZE buttonSize{88, 26};

HWND makeControl(HWND parent, const wchar_t* controlClass, const std::wstring& text, DWORD style, int id,
                 HINSTANCE instance) {
    return CreateWindowExW(0, controlClass, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
}

std::wstring textOf(HWND control) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The height of the control's text in that font, wrapped at `width`.
int textHeight(HWND control, HFONT font, int width) {
    const std::wstring text = textOf(control);
    RECT bounds{0, 0, width, 0};
    const HDC context = GetDC(control);
    if (!context)
        return 0;
    const HGDIOBJ before = SelectObject(context, font);
    DrawTextW(context, text.empty() ? L" " : text.c_str(), text.empty() ? 1 : static_cast<int>(text.size()),
              &bounds, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(context, before);
    ReleaseDC(control, context);
    return bounds.bottom;
}

} // namespace

Win32AboutWindow::Win32AboutWindow(const AboutContent& content) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    registerWindowClass(instance, className, windowProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    window_ = CreateWindowExW(windowExStyle, className, widen(content.title).c_str(), windowStyle,
                              CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, nullptr, nullptr, instance, this);
    if (!window_)
        return;
    icon_ = makeControl(window_, L"STATIC", L"", SS_ICON | SS_REALSIZECONTROL, iconId, instance);
    // What a screen reader says of the picture. Past the control's own
    // WM_SETTEXT, which for an icon looks up a resource of that name.
    const std::wstring iconDescription = widen(content.iconDescription);
    DefWindowProcW(icon_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(iconDescription.c_str()));
    name_ = makeControl(window_, L"STATIC", widen(content.name), SS_LEFT | SS_NOPREFIX, nameId, instance);
    version_ =
        makeControl(window_, L"STATIC", widen(content.version), SS_LEFT | SS_NOPREFIX, versionId, instance);
    summary_ =
        makeControl(window_, L"STATIC", widen(content.summary), SS_LEFT | SS_NOPREFIX, summaryId, instance);
    close_ = makeControl(window_, L"BUTTON", widen(content.closeButton), WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK,
                         instance);
    handleDialogKeys(close_);
    dpi_ = windowDpi(window_);
    layOut();
    centerOnScreen(window_);
}

Win32AboutWindow::~Win32AboutWindow() {
    if (window_) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    if (iconOwned_)
        DestroyIcon(iconImage_);
}

void Win32AboutWindow::layOut() {
    textFont_ = GdiFont::messageFont(dpi_);
    nameFont_ = GdiFont::messageFont(dpi_, true, 1.5);
    nameFont_.applyTo(name_);
    for (const HWND control : {version_, summary_, close_})
        textFont_.applyTo(control);

    const int side = scaled(iconSize, dpi_);
    const HICON before = iconOwned_ ? iconImage_ : nullptr;
    iconImage_ = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(applicationIcon), IMAGE_ICON, side, side, 0));
    iconOwned_ = iconImage_ != nullptr;
    if (!iconImage_)
        iconImage_ = LoadIconW(nullptr, IDI_APPLICATION); // shared: never destroyed
    SendMessageW(icon_, STM_SETICON, reinterpret_cast<WPARAM>(iconImage_), 0);
    if (before)
        DestroyIcon(before);

    const int left = scaled(margin, dpi_);
    const int textLeft = left + side + scaled(iconGap, dpi_);
    const int width = scaled(textWidth, dpi_);
    MoveWindow(icon_, left, left, side, side, TRUE);
    int top = left;
    for (const auto& [control, font] :
         {std::pair{name_, nameFont_.handle()}, std::pair{version_, textFont_.handle()},
          std::pair{summary_, textFont_.handle()}}) {
        const int height = textHeight(control, font, width);
        MoveWindow(control, textLeft, top, width, height, TRUE);
        top += height + scaled(lineGap, dpi_);
    }
    const int clientWidth = textLeft + width + left;
    const int buttonTop = std::max(left + side, top) + scaled(margin, dpi_);
    const int buttonWidth = scaled(buttonSize.cx, dpi_);
    const int buttonHeight = scaled(buttonSize.cy, dpi_);
    MoveWindow(close_, clientWidth - left - buttonWidth, buttonTop, buttonWidth, buttonHeight, TRUE);
    const SIZE frame = windowSizeFor(SIZE{clientWidth, buttonTop + buttonHeight + left}, windowStyle,
                                     windowExStyle, false, dpi_);
    SetWindowPos(window_, nullptr, 0, 0, frame.cx, frame.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32AboutWindow::present() {
    if (window_)
        presentWindow(window_, HWND_TOP, close_);
}

OwnWindow Win32AboutWindow::ownWindow() const {
    return ownWindowOf(window_);
}

void Win32AboutWindow::whenActive(OwnWindowRaiser::Done done) {
    if (!window_) {
        done(false);
        return;
    }
    waits_.add(window_, std::move(done));
}

LRESULT CALLBACK Win32AboutWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Win32AboutWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    if (auto* self = reinterpret_cast<Win32AboutWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        return self->handle(message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT Win32AboutWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            ShowWindow(window_, SW_HIDE);
            return 0;
        }
        break;
    case WM_CLOSE:
        // Kept for the next time it is asked for.
        ShowWindow(window_, SW_HIDE);
        return 0;
    case WM_SETFOCUS:
        SetFocus(close_);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) {
            SetFocus(close_);
            // The last thing done: a waiting caller may let the window go.
            waits_.activated(window_);
        }
        return 0;
    case WM_TIMER:
        if (waits_.timerFired(window_, wParam))
            return 0;
        break;
    case WM_DPICHANGED: {
        dpi_ = HIWORD(wParam);
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        layOut();
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

} // namespace kestrelbay
