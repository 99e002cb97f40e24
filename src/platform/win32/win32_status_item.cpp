#include "platform/win32/win32_status_item.h"

#include "platform/win32/resource_ids.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_main_loop.h"
#include "platform/win32/win32_menu.h"
#include "platform/win32/win32_tray_hosts.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

namespace kestrelbay {
namespace {

// Copies as much of `text` as the fixed field holds, never half of a
// surrogate pair, always terminated.
template <std::size_t size> void copyInto(wchar_t (&field)[size], const std::wstring& text) {
    std::size_t length = std::min(text.size(), size - 1);
    if (length > 0 && length < text.size() && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
        --length;
    std::copy_n(text.data(), length, field);
    field[length] = L'\0';
}

// The small icon at the size the shell draws it. LoadIconMetric picks the
// best of the resource's images for that size, but only comctl32 6 has it,
// and that version comes only with the manifest: looked up, not linked, so
// that a program without the manifest still starts.
HICON loadSmallIcon(HINSTANCE instance) {
    HICON icon = nullptr;
    if (const HMODULE controls = LoadLibraryW(L"comctl32.dll")) {
        const auto loadIconMetric = reinterpret_cast<decltype(&LoadIconMetric)>(
            reinterpret_cast<void*>(GetProcAddress(controls, "LoadIconMetric")));
        if (!loadIconMetric ||
            FAILED(loadIconMetric(instance, MAKEINTRESOURCEW(IDI_KESTRELBAY), LIM_SMALL, &icon)))
            icon = nullptr;
        FreeLibrary(controls);
    }
    if (!icon)
        icon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_KESTRELBAY), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                             LR_DEFAULTCOLOR));
    // A program built without our resources still gets an icon the user can click.
    if (!icon)
        icon = CopyIcon(LoadIconW(nullptr, IDI_APPLICATION));
    return icon;
}

DWORD balloonIcon(AlertStyle style) {
    switch (style) {
    case AlertStyle::Warning:
        return NIIF_WARNING;
    case AlertStyle::Critical:
        return NIIF_ERROR;
    case AlertStyle::Informational:
        break;
    }
    return NIIF_INFO;
}

} // namespace

Win32StatusItem::Win32StatusItem(Win32MainLoop& loop, Win32Menu& menu, const std::string& toolTip,
                                 StatusItemEvents& events, Win32TrayHosts* hosts)
    : loop_(loop), menu_(menu), events_(events), hosts_(hosts), toolTip_(widen(toolTip)),
      icon_(loadSmallIcon(loop.instance())), taskbarCreated_(RegisterWindowMessageW(L"TaskbarCreated")) {
    loop_.onMessage(callbackMessage,
                    [this](WPARAM wParam, LPARAM lParam) { return notified(wParam, lParam); });
    if (taskbarCreated_) {
        // Explorer broadcasts it when it (re)starts, and every icon it had is gone.
        loop_.onMessage(taskbarCreated_, [this](WPARAM, LPARAM) {
            add();
            return LRESULT{0};
        });
        // An elevated Kestrelbay would not hear it from an ordinary Explorer otherwise.
        ChangeWindowMessageFilterEx(loop_.window(), taskbarCreated_, MSGFLT_ALLOW, nullptr);
    }
    add();
}

Win32StatusItem::~Win32StatusItem() {
    NOTIFYICONDATAW gone = data(0);
    Shell_NotifyIconW(NIM_DELETE, &gone);
    loop_.onMessage(callbackMessage, nullptr);
    if (taskbarCreated_)
        loop_.onMessage(taskbarCreated_, nullptr);
    if (icon_)
        DestroyIcon(icon_);
}

NOTIFYICONDATAW Win32StatusItem::data(UINT flags) const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = loop_.window();
    data.uID = iconId;
    data.uFlags = flags;
    return data;
}

void Win32StatusItem::add() {
    NOTIFYICONDATAW icon = data(NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP);
    icon.uCallbackMessage = callbackMessage;
    icon.hIcon = icon_;
    copyInto(icon.szTip, toolTip_);
    // A shell that still has the icon (a second TaskbarCreated) refuses the
    // add; the icon is then brought up to date instead.
    shown_ = Shell_NotifyIconW(NIM_ADD, &icon) || Shell_NotifyIconW(NIM_MODIFY, &icon);
    if (hosts_)
        hosts_->added(shown_);
    if (!shown_)
        return;
    // Asked again after every add: the version belongs to the shell's copy of the icon.
    NOTIFYICONDATAW version = data(0);
    version.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &version);
}

void Win32StatusItem::setToolTip(const std::string& text) {
    toolTip_ = widen(text);
    NOTIFYICONDATAW icon = data(NIF_TIP | NIF_SHOWTIP);
    copyInto(icon.szTip, toolTip_);
    Shell_NotifyIconW(NIM_MODIFY, &icon);
}

bool Win32StatusItem::showMessage(const Notice& notice) {
    NOTIFYICONDATAW balloon = data(NIF_INFO);
    // An empty text would take the balloon away instead of showing it.
    if (notice.details.empty()) {
        copyInto(balloon.szInfo, widen(notice.headline));
    } else {
        copyInto(balloon.szInfoTitle, widen(notice.headline));
        copyInto(balloon.szInfo, widen(notice.details));
    }
    if (balloon.szInfo[0] == L'\0')
        return false;
    balloon.dwInfoFlags = balloonIcon(notice.style);
    return Shell_NotifyIconW(NIM_MODIFY, &balloon) != FALSE;
}

LRESULT Win32StatusItem::notified(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(lParam) != iconId)
        return 0;
    switch (LOWORD(lParam)) {
    case WM_CONTEXTMENU:
        // Where the shell says: under the cursor for a click, at the icon for the keyboard.
        menu_.popUp(POINT{GET_X_LPARAM(wParam), GET_Y_LPARAM(wParam)});
        break;
    case NIN_SELECT:
    case NIN_KEYSELECT:
        events_.primaryClicked();
        break;
    default:
        // The raw button messages that come beside these (Wine relays
        // both) would count each click twice.
        break;
    }
    return 0;
}

} // namespace kestrelbay
