#include "platform/win32/win32_notice_window.h"

#include "platform/win32/system_function.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_dpi.h"
#include "platform/win32/window_class.h"

#include <algorithm>

namespace kestrelbay {
namespace {

const wchar_t className[] = L"KestrelbayNotice";
constexpr DWORD windowStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD windowExStyle = WS_EX_TOPMOST | WS_EX_DLGMODALFRAME;

void registerClass(HINSTANCE instance, WNDPROC procedure) {
    registerWindowClass(instance, className, procedure, GetSysColorBrush(COLOR_WINDOW));
}

const wchar_t* iconFor(AlertStyle style) {
    switch (style) {
    case AlertStyle::Warning:
        return IDI_WARNING;
    case AlertStyle::Critical:
        return IDI_ERROR;
    case AlertStyle::Informational:
        break;
    }
    return IDI_INFORMATION;
}

// The side of a standard icon at the DPI. Resolved at run time, as Windows
// before 10 1607 lacks the per-DPI metrics; there the system's icon size is
// scaled from the system's DPI.
int iconSide(UINT dpi) {
    using GetSystemMetricsForDpiFunction = int(WINAPI*)(int, UINT);
    static const auto forDpi =
        systemFunction<GetSystemMetricsForDpiFunction>(L"user32.dll", "GetSystemMetricsForDpi");
    if (forDpi)
        return forDpi(SM_CXICON, dpi);
    return MulDiv(GetSystemMetrics(SM_CXICON), static_cast<int>(dpi), static_cast<int>(windowDpi(nullptr)));
}

// The height a text takes at the given width in the control's font.
int textHeight(HWND control, HFONT font, int width) {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(control, text.data(), length + 1);
    HDC context = GetDC(control);
    const HGDIOBJ previous = SelectObject(context, font);
    RECT bounds{0, 0, width, 0};
    DrawTextW(context, text.c_str(), length, &bounds,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
    SelectObject(context, previous);
    ReleaseDC(control, context);
    return bounds.bottom - bounds.top;
}

} // namespace

Win32NoticeWindow::Win32NoticeWindow(std::wstring title) : title_(std::move(title)) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    registerClass(instance, &Win32NoticeWindow::procedure);
    window_ = CreateWindowExW(windowExStyle, className, title_.c_str(), windowStyle, CW_USEDEFAULT,
                              CW_USEDEFAULT, 400, 200, nullptr, nullptr, instance, this);
    if (!window_)
        return;
    const auto child = [&](const wchar_t* type, DWORD style, int id) {
        return CreateWindowExW(0, type, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    };
    icon_ = child(L"STATIC", SS_ICON, 0);
    headline_ = child(L"STATIC", SS_LEFT | SS_NOPREFIX, headlineId);
    details_ = child(L"STATIC", SS_LEFT | SS_NOPREFIX, detailsId);
    ok_ = child(L"BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK);
    SetWindowTextW(ok_, L"OK");
    dpi_ = windowDpi(window_);
    makeFonts();
}

Win32NoticeWindow::~Win32NoticeWindow() {
    if (window_) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

void Win32NoticeWindow::makeFonts() {
    font_ = GdiFont::messageFont(dpi_);
    boldFont_ = GdiFont::messageFont(dpi_, true);
    for (HWND control : {details_, ok_})
        font_.applyTo(control);
    boldFont_.applyTo(headline_);
}

void Win32NoticeWindow::show(const Notice& notice) {
    if (!window_)
        return;
    SendMessageW(icon_, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, iconFor(notice.style))), 0);
    SetWindowTextW(headline_, widen(notice.headline).c_str());
    SetWindowTextW(details_, widen(notice.details).c_str());
    layOut();
    // Shown, or kept where the user put it, without taking the focus.
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32NoticeWindow::layOut() {
    const int margin = scaled(12, dpi_);
    const int iconSize = iconSide(dpi_);
    const int textLeft = margin + iconSize + margin;
    const int textWidth = scaled(320, dpi_);
    const int headlineHeight = textHeight(headline_, boldFont_.handle(), textWidth);
    const int detailsHeight = textHeight(details_, font_.handle(), textWidth);
    const int buttonWidth = scaled(88, dpi_);
    const int buttonHeight = scaled(26, dpi_);
    const int detailsTop = margin + headlineHeight + scaled(6, dpi_);
    const int buttonTop = std::max(detailsTop + detailsHeight, margin + iconSize) + margin;

    const SIZE frame = windowSizeFor(SIZE{textLeft + textWidth + margin, buttonTop + buttonHeight + margin},
                                     windowStyle, windowExStyle, false, dpi_);
    const int width = frame.cx;
    const int height = frame.cy;

    MoveWindow(icon_, margin, margin, iconSize, iconSize, FALSE);
    MoveWindow(headline_, textLeft, margin, textWidth, headlineHeight, FALSE);
    MoveWindow(details_, textLeft, detailsTop, textWidth, detailsHeight, FALSE);
    MoveWindow(ok_, textLeft + textWidth - buttonWidth, buttonTop, buttonWidth, buttonHeight, FALSE);

    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    int x = 0;
    int y = 0;
    if (IsWindowVisible(window_)) {
        flags |= SWP_NOMOVE; // the user may have moved it
    } else {
        // Near the notification area, where the icon the notice is about sits.
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        x = work.right - width - margin;
        y = work.bottom - height - margin;
    }
    SetWindowPos(window_, nullptr, x, y, width, height, flags);
    InvalidateRect(window_, nullptr, TRUE);
}

LRESULT CALLBACK Win32NoticeWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32NoticeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            ShowWindow(window, SW_HIDE);
            return 0;
        }
        break;
    case WM_CLOSE:
        // Kept for the next notice.
        ShowWindow(window, SW_HIDE);
        return 0;
    case WM_DPICHANGED:
        if (self) {
            // Moved to a monitor of another DPI: where Windows suggests, with
            // fonts and sizes redone for it.
            self->dpi_ = HIWORD(wParam);
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window, nullptr, suggested->left, suggested->top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            self->makeFonts();
            self->layOut();
            return 0;
        }
        break;
    case WM_CTLCOLORSTATIC:
        if (self) {
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace kestrelbay
