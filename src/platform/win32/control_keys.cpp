#include "platform/win32/control_keys.h"

#include <commctrl.h>

#include <cwchar>

namespace kestrelbay {
namespace {

constexpr UINT_PTR subclassId = 0x4B42; // one of ours among a control's subclasses

// The character message that follows a shortcut's key is not typed. One
// thread runs every window, so one flag serves them all.
bool shortcutTaken = false;

bool isButton(HWND control) {
    wchar_t className[16] = {};
    GetClassNameW(control, className, 16);
    return _wcsicmp(className, L"Button") == 0;
}

LRESULT CALLBACK keyProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    const auto shortcutMessage = static_cast<UINT>(data);
    const HWND parent = GetParent(control);
    switch (message) {
    case WM_GETDLGCODE:
        // Every key reaches the control, so that Tab and Enter come here.
        return DefSubclassProc(control, message, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (wParam == VK_TAB) {
            const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
            if (const HWND next = GetNextDlgTabItem(parent, control, back))
                SetFocus(next);
            return 0;
        }
        if (wParam == VK_RETURN && isButton(control)) {
            SendMessageW(control, BM_CLICK, 0, 0);
            return 0;
        }
        if (wParam == VK_ESCAPE) {
            SendMessageW(parent, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
            return 0;
        }
        if (shortcutMessage != 0 && wParam >= 'A' && wParam <= 'Z' &&
            (GetKeyState(VK_CONTROL) & 0x8000) != 0 && (GetKeyState(VK_MENU) & 0x8000) == 0 &&
            SendMessageW(parent, shortcutMessage, wParam, 0) != 0) {
            shortcutTaken = true;
            return 0;
        }
        break;
    case WM_CHAR:
        // What WM_KEYDOWN handled above would otherwise beep or type.
        if (wParam == L'\t' || wParam == L'\r' || wParam == 0x1B)
            return 0;
        if (shortcutTaken && wParam < 0x20) {
            shortcutTaken = false;
            return 0;
        }
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(control, keyProc, subclassId);
        break;
    default:
        break;
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

} // namespace

void handleDialogKeys(HWND control, UINT shortcutMessage) {
    SetWindowSubclass(control, keyProc, subclassId, shortcutMessage);
}

} // namespace kestrelbay
