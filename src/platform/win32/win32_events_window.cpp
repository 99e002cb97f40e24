#include "platform/win32/win32_events_window.h"

#include "platform/win32/center_on_screen.h"
#include "platform/win32/control_keys.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_dpi.h"
#include "platform/win32/win32_main_loop.h"
#include "platform/win32/win32_menu.h"
#include "platform/win32/window_class.h"
#include "platform/win32/windows_line_breaks.h"

#include <algorithm>

namespace kestrelbay {
namespace {

constexpr wchar_t className[] = L"KestrelbayEventsWindow";
constexpr DWORD windowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
constexpr DWORD windowExStyle = WS_EX_TOPMOST;
// Sent by a control for Ctrl with a letter (control_keys.h).
constexpr UINT shortcutMessage = WM_APP + 40;

// Device-independent pixels, as the Qt view lays them out.
constexpr SIZE contentSize{500, 400};
constexpr SIZE minimumReportSize{400, 300};
constexpr int barHeight = 44;
constexpr int buttonBottom = 8;
constexpr int buttonHeight = 28;
constexpr int reportInset = 8;
constexpr SIZE noticeMargins{8, 4};
// 11 device-independent pixels, the unit the window's 500 x 400 is laid out
// in: at 11 typographic points (a third larger) the report's 60-character
// rule no longer fits the width and wraps.
constexpr int reportFontHeight = 11;
// The popup's entry in the menu bar; the menu is the application's own.
constexpr wchar_t menuBarTitle[] = L"&Kestrelbay";

struct ButtonSpan {
    int x;
    int width;
};
constexpr std::array<ButtonSpan, 3> buttonSpans{{{10, 140}, {158, 110}, {276, 120}}};

void registerClass(HINSTANCE instance, WNDPROC procedure) {
    registerWindowClass(instance, className, procedure, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
}

HWND makeControl(HWND parent, const wchar_t* controlClass, const std::wstring& text, DWORD style, int id,
                 HINSTANCE instance) {
    return CreateWindowExW(0, controlClass, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
}

int clientWidth(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return client.right;
}

int clientHeight(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return client.bottom;
}

} // namespace

Win32EventsWindow::Win32EventsWindow(const EventsWindowTexts& texts, EventsWindowEvents& events,
                                     Win32MainLoop& loop)
    : events_(events) {
    const HINSTANCE instance = loop.instance();
    registerClass(instance, windowProc);
    // Made at no size and then sized, since the DPI that sizes it is the
    // one of the monitor it lands on.
    window_ = CreateWindowExW(windowExStyle, className, widen(texts.title).c_str(), windowStyle,
                              CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, nullptr, nullptr, instance, this);
    if (!window_)
        return;
    dpi_ = windowDpi(window_);
    createControls(texts);
    makeFonts();
    const SIZE frame = windowSizeFor(SIZE{scaled(contentSize.cx, dpi_), scaled(contentSize.cy, dpi_)},
                                     windowStyle, windowExStyle, false, dpi_);
    SetWindowPos(window_, nullptr, 0, 0, frame.cx, frame.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    centerOnScreen(window_);
    placeControls();
}

Win32EventsWindow::~Win32EventsWindow() {
    if (!window_)
        return;
    // The menu is the menu's owner's: a window destroys the menu bar it
    // holds, with every popup in it.
    removeMenuBar();
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
}

void Win32EventsWindow::createControls(const EventsWindowTexts& texts) {
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window_, GWLP_HINSTANCE));
    // Wrapped at the width, with no horizontal scroll bar: the whole report
    // reads by scrolling down.
    report_ =
        makeControl(window_, L"EDIT", L"",
                    WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_NOHIDESEL,
                    reportId, instance);
    // Without it an EDIT takes no more than 32K characters; 200 events are more.
    SendMessageW(report_, EM_SETLIMITTEXT, 0, 0);
    separator_ = makeControl(window_, L"STATIC", L"", SS_ETCHEDHORZ, -1, instance);
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i] = makeControl(window_, L"BUTTON", widen(texts.buttons[i]), WS_TABSTOP | BS_PUSHBUTTON,
                                  buttonIds[i], instance);
    handleDialogKeys(report_, shortcutMessage);
    for (const HWND button : buttons_)
        handleDialogKeys(button, shortcutMessage);
    focus_ = report_;
}

void Win32EventsWindow::makeFonts() {
    reportFont_ = GdiFont::fixedPitchFont(dpi_, reportFontHeight);
    controlFont_ = GdiFont::messageFont(dpi_);
    reportFont_.applyTo(report_);
    for (const HWND button : buttons_)
        controlFont_.applyTo(button);
    if (notice_)
        controlFont_.applyTo(notice_);
}

void Win32EventsWindow::showReport(const std::string& report) {
    if (!report_)
        return;
    std::wstring text = widen(withWindowsLineBreaks(report));
    if (text != shownReport_) {
        // One repaint for the new text, not one for clearing and one for filling.
        SendMessageW(report_, WM_SETREDRAW, FALSE, 0);
        SetWindowTextW(report_, text.c_str());
        SendMessageW(report_, WM_SETREDRAW, TRUE, 0);
        RedrawWindow(report_, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE);
        shownReport_ = std::move(text);
    }
    // As a text set anew would be: no selection, the top in view. Neither
    // message is sent to a view that already is so, which would repaint it.
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(report_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (start != 0 || end != 0)
        SendMessageW(report_, EM_SETSEL, 0, 0);
    if (SendMessageW(report_, EM_GETFIRSTVISIBLELINE, 0, 0) != 0)
        SendMessageW(report_, WM_VSCROLL, SB_TOP, 0);
}

bool Win32EventsWindow::isOpen() const {
    return window_ && !closed_ && IsWindowVisible(window_);
}

void Win32EventsWindow::setCommands(MenuView* menu, const std::string& notice) {
    if (!window_)
        return;
    const int height = reportHeight();
    removeMenuBar();
    if (notice_) {
        DestroyWindow(notice_);
        notice_ = nullptr;
    }
    menu_ = dynamic_cast<Win32Menu*>(menu);
    if (menu_) {
        menuBar_ = CreateMenu();
        // The tray's menu itself, so its texts, states and shortcuts are the
        // ones the tray shows. The bar does not own it (removeMenuBar).
        if (menuBar_ &&
            AppendMenuW(menuBar_, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(menu_->handle()),
                        menuBarTitle) &&
            SetMenu(window_, menuBar_)) {
            const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window_, GWLP_HINSTANCE));
            notice_ =
                makeControl(window_, L"STATIC", widen(notice), SS_LEFT | SS_NOPREFIX, noticeId, instance);
            controlFont_.applyTo(notice_);
        } else {
            removeMenuBar();
            menu_ = nullptr;
        }
    }
    // The report keeps the room it had; the band above it comes on top.
    keepReportHeight(height);
    placeControls();
}

void Win32EventsWindow::removeMenuBar() {
    if (!menuBar_)
        return;
    SetMenu(window_, nullptr);
    // Taken out before the bar goes, so that destroying the bar leaves it be.
    RemoveMenu(menuBar_, 0, MF_BYPOSITION);
    DestroyMenu(menuBar_);
    menuBar_ = nullptr;
    menu_ = nullptr;
}

void Win32EventsWindow::present() {
    if (!window_ || closed_)
        return;
    presentWindow(window_, HWND_TOPMOST, focus_);
}

OwnWindow Win32EventsWindow::ownWindow() const {
    return ownWindowOf(window_);
}

void Win32EventsWindow::whenActive(OwnWindowRaiser::Done done) {
    if (!window_ || closed_) {
        done(false);
        return;
    }
    waits_.add(window_, std::move(done));
}

int Win32EventsWindow::noticeHeight(int width) const {
    if (!notice_)
        return 0;
    const int length = GetWindowTextLengthW(notice_);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(notice_, text.data(), length + 1);
    const int margin = scaled(noticeMargins.cx, dpi_);
    RECT bounds{0, 0, std::max(1, width - 2 * margin), 0};
    const HDC context = GetDC(notice_);
    if (!context)
        return 0;
    const HGDIOBJ before = SelectObject(context, controlFont_.handle());
    DrawTextW(context, text.c_str(), length, &bounds, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(context, before);
    ReleaseDC(notice_, context);
    return bounds.bottom + 2 * scaled(noticeMargins.cy, dpi_);
}

int Win32EventsWindow::reportHeight() const {
    return clientHeight(window_) - noticeHeight(clientWidth(window_));
}

void Win32EventsWindow::keepReportHeight(int height) {
    RECT frame{};
    GetWindowRect(window_, &frame);
    const int width = clientWidth(window_);
    const SIZE wanted = windowSizeFor(SIZE{width, height + noticeHeight(width)}, windowStyle, windowExStyle,
                                      menuBar_ != nullptr, dpi_);
    SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, wanted.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32EventsWindow::placeControls() {
    const int width = clientWidth(window_);
    const int height = clientHeight(window_);
    int top = 0;
    if (notice_) {
        top = noticeHeight(width);
        const int margin = scaled(noticeMargins.cx, dpi_);
        const int marginY = scaled(noticeMargins.cy, dpi_);
        MoveWindow(notice_, margin, marginY, std::max(0, width - 2 * margin), std::max(0, top - 2 * marginY),
                   TRUE);
    }
    const int bar = scaled(barHeight, dpi_);
    const int reportBottom = std::max(top, height - bar);
    MoveWindow(report_, 0, top, width, reportBottom - top, TRUE);
    // The EDIT draws its text inset as the Qt view's document margin; its
    // formatting rectangle goes back to the full size at every resize.
    RECT text{};
    GetClientRect(report_, &text);
    const int inset = scaled(reportInset, dpi_);
    InflateRect(&text, -inset, -inset);
    if (text.right > text.left && text.bottom > text.top)
        SendMessageW(report_, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&text));
    MoveWindow(separator_, 0, reportBottom, width, 2, TRUE);
    const int buttonTop = height - scaled(buttonBottom + buttonHeight, dpi_);
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        MoveWindow(buttons_[i], scaled(buttonSpans[i].x, dpi_), buttonTop, scaled(buttonSpans[i].width, dpi_),
                   scaled(buttonHeight, dpi_), TRUE);
}

LRESULT CALLBACK Win32EventsWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<Win32EventsWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    if (auto* self = reinterpret_cast<Win32EventsWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        return self->handle(message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT Win32EventsWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND: {
        if (lParam == 0 && HIWORD(wParam) <= 1) {
            // The menu bar's entries, and accelerators if a loop translates any.
            if (menu_)
                menu_->handleCommand(LOWORD(wParam));
            return 0;
        }
        if (HIWORD(wParam) != BN_CLICKED)
            break;
        // Each call may be the last thing done here: the layer may close or
        // replace the window in it.
        switch (LOWORD(wParam)) {
        case buttonIds[0]:
            events_.testFocusSteal();
            return 0;
        case buttonIds[1]:
            events_.clearEvents();
            return 0;
        case buttonIds[2]:
            events_.exportCSV();
            return 0;
        default:
            break;
        }
        break;
    }
    case shortcutMessage:
        // The menu's own model decides, as for its menu bar: a disabled entry takes the key and does nothing.
        return menu_ && wParam <= 0x7F && menu_->handleShortcut(static_cast<char>(wParam)) ? 1 : 0;
    case WM_INITMENUPOPUP:
        if (menu_ && reinterpret_cast<HMENU>(wParam) == menu_->handle())
            menu_->opened();
        break;
    case WM_UNINITMENUPOPUP:
        if (menu_ && reinterpret_cast<HMENU>(wParam) == menu_->handle())
            menu_->closed();
        break;
    case WM_CTLCOLORSTATIC:
        // A read-only EDIT would stand on the dialog grey; the report is
        // text on the text background, as a read-only report should look.
        if (reinterpret_cast<HWND>(lParam) == report_) {
            const auto context = reinterpret_cast<HDC>(wParam);
            SetTextColor(context, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(context, GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        break;
    case WM_SIZE:
        placeControls();
        return 0;
    case WM_GETMINMAXINFO: {
        const int band = noticeHeight(clientWidth(window_));
        const SIZE minimum =
            windowSizeFor(SIZE{scaled(minimumReportSize.cx, dpi_), scaled(minimumReportSize.cy, dpi_) + band},
                          windowStyle, windowExStyle, menuBar_ != nullptr, dpi_);
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{minimum.cx, minimum.cy};
        return 0;
    }
    case WM_DPICHANGED: {
        dpi_ = HIWORD(wParam);
        makeFonts();
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        placeControls();
        return 0;
    }
    case WM_SETFOCUS:
        if (focus_)
            SetFocus(focus_);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focused = GetFocus();
            if (focused && IsChild(window_, focused))
                focus_ = focused;
            return 0;
        }
        if (focus_)
            SetFocus(focus_);
        // The last thing done: a waiting caller may close the window.
        waits_.activated(window_);
        return 0;
    case WM_TIMER:
        if (waits_.timerFired(window_, wParam))
            return 0;
        break;
    case WM_CLOSE:
        if (!closed_) {
            closed_ = true;
            ShowWindow(window_, SW_HIDE);
            // The last thing done: the layer may end the program or let the
            // window go in it.
            events_.windowClosed();
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

} // namespace kestrelbay
