#include "platform/win32/win32_menu.h"

#include "platform/win32/ascii_case.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_main_loop.h"

#include <stdexcept>

namespace kestrelbay {
namespace {

// A single '&' marks the next letter as the entry's mnemonic; doubled, it
// shows as itself. After a tab, Windows right-aligns the shortcut.
std::wstring itemText(const MenuEntry& entry) {
    std::string text;
    text.reserve(entry.title.size() + 8);
    for (const char c : entry.title) {
        if (c == '&')
            text += '&';
        text += c;
    }
    if (entry.shortcut) {
        text += "\tCtrl+";
        text += entry.shortcut;
    }
    return widen(text);
}

// What SetMenuItemInfoW and InsertMenuItemW take for the entry; `text`
// holds the string it points to.
MENUITEMINFOW itemInfo(const MenuEntry& entry, UINT id, std::wstring& text) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_ID;
    info.wID = id;
    if (entry.separator) {
        info.fType = MFT_SEPARATOR;
        return info;
    }
    text = itemText(entry);
    info.fMask |= MIIM_STATE | MIIM_STRING;
    info.fType = MFT_STRING;
    info.fState = (entry.enabled ? MFS_ENABLED : MFS_GRAYED) |
                  (entry.checkable && entry.checked ? MFS_CHECKED : MFS_UNCHECKED);
    info.dwTypeData = text.data();
    return info;
}

UINT commandId(std::size_t index) {
    return Win32Menu::firstCommand + static_cast<UINT>(index);
}

} // namespace

Win32Menu::Win32Menu(const std::string& title, MenuEvents& events, Win32MainLoop& loop)
    : title_(title), events_(events), loop_(loop), menu_(CreatePopupMenu()) {
    if (!menu_)
        throw std::runtime_error("CreatePopupMenu failed (error " + std::to_string(GetLastError()) + ")");
}

Win32Menu::~Win32Menu() {
    if (tracking_) {
        // Destroyed from within its own modal loop: the loop ends, and
        // popUp() destroys the menu once it has returned from it.
        EndMenu();
        return;
    }
    DestroyMenu(menu_);
}

void Win32Menu::showModel(const MenuModel& model, const std::vector<std::size_t>& changed) {
    std::wstring text;
    const int count = GetMenuItemCount(menu_);
    if (count < 0 || static_cast<std::size_t>(count) != model.size()) {
        // The first model. A model's length never changes afterwards; were it
        // to, the menu is made anew rather than left half right.
        while (GetMenuItemCount(menu_) > 0)
            DeleteMenu(menu_, 0, MF_BYPOSITION);
        for (std::size_t i = 0; i < model.size(); ++i) {
            const MENUITEMINFOW info = itemInfo(model[i], commandId(i), text);
            InsertMenuItemW(menu_, static_cast<UINT>(i), TRUE, &info);
        }
    } else {
        // In place, also while the menu is open: its window shows the new
        // state when it next paints, and the ids stay.
        for (const std::size_t i : changed) {
            if (i >= model.size())
                continue;
            const MENUITEMINFOW info = itemInfo(model[i], commandId(i), text);
            SetMenuItemInfoW(menu_, static_cast<UINT>(i), TRUE, &info);
        }
    }
    model_ = model;
}

void Win32Menu::popUp(POINT anchor) {
    if (tracking_)
        return; // a click on the icon while its menu is open
    const std::weak_ptr<char> alive = alive_;
    const HMENU menu = menu_;
    const HWND owner = loop_.window();
    tracking_ = true;
    events_.menuOpened();
    // Unless its owner is the foreground window, the menu stays open after
    // a click elsewhere.
    SetForegroundWindow(owner);
    const UINT align = GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
    const BOOL chosen = TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY | align,
                                         anchor.x, anchor.y, owner, nullptr);
    // Lets the owner's queue move on, so that the next click opens the
    // menu again rather than closing a menu that is already gone.
    PostMessageW(owner, WM_NULL, 0, 0);
    if (alive.expired()) {
        DestroyMenu(menu);
        return;
    }
    tracking_ = false;
    events_.menuClosed();
    if (chosen && !alive.expired())
        handleCommand(static_cast<UINT>(chosen));
}

bool Win32Menu::handleCommand(UINT id) {
    if (id < firstCommand || id - firstCommand >= model_.size())
        return false;
    run(id - firstCommand);
    return true;
}

bool Win32Menu::handleShortcut(char letter) {
    for (std::size_t i = 0; i < model_.size(); ++i) {
        if (letter != 0 && asciiLower(model_[i].shortcut) == asciiLower(letter) && !model_[i].separator) {
            run(i);
            return true;
        }
    }
    return false;
}

void Win32Menu::opened() {
    events_.menuOpened();
}

void Win32Menu::closed() {
    events_.menuClosed();
}

void Win32Menu::run(std::size_t index) {
    // The model decides, not the item: a disabled entry Windows still let
    // through (a menu bar's accelerator, a stale WM_COMMAND) does nothing.
    const MenuEntry& entry = model_[index];
    if (entry.separator || !entry.enabled)
        return;
    // A copy: the command may bring a new model.
    const Command command = entry.command;
    events_.chosen(command);
}

} // namespace kestrelbay
