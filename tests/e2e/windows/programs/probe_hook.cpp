// Loaded by Windows into the process that owns an open popup menu, where
// alone that menu can be read (Wine keeps a menu's items in its owner's
// process): on the probe's registered message it sends the items back to
// the probe's window as WM_COPYDATA.

#include "probe_protocol.h"

#include <windows.h>

#include <string>

namespace {

std::wstring menuItems(HMENU menu) {
    std::wstring out;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[512] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STRING | MIIM_STATE | MIIM_ID | MIIM_FTYPE;
        info.dwTypeData = text;
        info.cch = static_cast<UINT>(std::size(text));
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info))
            return L"";
        out += std::to_wstring(info.wID) + probe::fieldEnd + std::to_wstring(info.fState) + probe::fieldEnd +
               std::to_wstring(info.fType) + probe::fieldEnd + text + probe::recordEnd;
    }
    return out;
}

} // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK probeHook(int code, WPARAM wParam, LPARAM lParam) {
    static const UINT readMenu = RegisterWindowMessageW(probe::readMenuMessage);
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->message == readMenu) {
        std::wstring items = menuItems(reinterpret_cast<HMENU>(sent->lParam));
        COPYDATASTRUCT data{};
        data.dwData = probe::menuItemsData;
        data.cbData = static_cast<DWORD>(items.size() * sizeof(wchar_t));
        data.lpData = items.data();
        SendMessageW(reinterpret_cast<HWND>(sent->wParam), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
