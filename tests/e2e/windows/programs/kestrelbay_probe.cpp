// Looks at Kestrelbay from inside the Wine prefix, as the tests cannot from
// X11: its tray menu (opened through the icon's own callback message, read
// back from the real menu, an entry chosen by keys to the menu), its
// windows' controls and texts, and which window is in the foreground.
//
// One command a line on standard input; each answer is zero or more JSON
// lines, then "ok" or "error: WHAT".
//   owner                      the hidden window that owns the tray icon
//   open-menu                  opens the tray menu and lists its entries
//   read-menu                  lists the entries of the menu open now (opened by a click)
//   choose INDEX               picks the open menu's entry at INDEX by keyboard
//   close-menu                 closes the open menu with Escape
//   windows                    the visible top-level windows
//   foreground                 the foreground window
//   children CLASS [TITLE]     the controls of a visible top-level window
//   click CLASS ID [TITLE]     clicks the button ID of that window

#include "probe_protocol.h"

#include <windows.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr UINT trayCallback = WM_APP + 1;
constexpr UINT trayIconId = 1;
constexpr DWORD patience = 10000; // ms: only ends a wait that would otherwise hang

std::string utf8(const std::wstring& text) {
    if (text.empty())
        return {};
    // Unpaired surrogates become U+FFFD: the probe reports, it never fails on a title.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

std::wstring wide(const std::string& text) {
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::string quoted(const std::wstring& text) {
    std::string out = "\"";
    for (unsigned char c : utf8(text)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::wstring className(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return name;
}

// Through SendMessageTimeout: a window that hangs must not hang the probe.
std::wstring windowText(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, patience, &length))
        return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, patience, &copied);
    text.resize(copied);
    return text;
}

DWORD processOf(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid;
}

std::vector<HWND> visibleTopLevelWindows() {
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND window, LPARAM list) {
            if (IsWindowVisible(window))
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

HWND findVisible(const std::wstring& windowClass, const std::wstring& title, DWORD pid = 0) {
    for (HWND window : visibleTopLevelWindows())
        if (className(window) == windowClass && (title.empty() || windowText(window) == title) &&
            (pid == 0 || processOf(window) == pid))
            return window;
    return nullptr;
}

bool waitFor(const std::function<bool()>& condition) {
    const ULONGLONG end = GetTickCount64() + patience;
    while (!condition()) {
        if (GetTickCount64() > end)
            return false;
        Sleep(20);
    }
    return true;
}

std::string describe(HWND window) {
    return "{\"hwnd\": " + std::to_string(reinterpret_cast<UINT_PTR>(window)) +
           ", \"class\": " + quoted(className(window)) + ", \"title\": " + quoted(windowText(window)) +
           ", \"pid\": " + std::to_string(processOf(window)) + "}";
}

struct MenuEntry {
    UINT id = 0;
    UINT state = 0;
    UINT type = 0;
    std::wstring text;
};

class Probe {
  public:
    Probe() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = receive;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"KestrelbayProbe";
        RegisterClassW(&windowClass);
        // Message-only: the probe never shows up among the windows it reports.
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }

    // The answer's lines; throws std::runtime_error with what went wrong.
    void run(const std::string& command, const std::string& argument) {
        if (command == "owner")
            say(describe(owner()));
        else if (command == "open-menu")
            openMenu();
        else if (command == "read-menu")
            readOpenMenu();
        else if (command == "choose")
            choose(std::stoul(argument));
        else if (command == "close-menu")
            closeMenu();
        else if (command == "windows")
            for (HWND window : visibleTopLevelWindows())
                say(describe(window));
        else if (command == "foreground")
            foreground();
        else if (command == "children")
            children(argument);
        else if (command == "click")
            click(argument);
        else
            throw std::runtime_error("unknown command " + command);
    }

  private:
    static void say(const std::string& line) { std::printf("%s\n", line.c_str()); }

    static LRESULT CALLBACK receive(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<Probe*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_COPYDATA && self) {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            if (data->dwData == probe::menuItemsData) {
                self->received_.assign(static_cast<const wchar_t*>(data->lpData),
                                       data->cbData / sizeof(wchar_t));
                self->answered_ = true;
                return TRUE;
            }
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    static HWND owner() {
        HWND window = FindWindowW(L"KestrelbayOwner", L"Kestrelbay");
        if (!window)
            throw std::runtime_error("no window of class KestrelbayOwner titled Kestrelbay");
        return window;
    }

    void openMenu() {
        if (popup_ && IsWindow(popup_) && IsWindowVisible(popup_))
            throw std::runtime_error("a menu is open already");
        // The version 4 layout: the event and the icon's id in lParam, the anchor in wParam.
        PostMessageW(owner(), trayCallback, MAKEWPARAM(400, 300), MAKELPARAM(WM_CONTEXTMENU, trayIconId));
        readOpenMenu();
    }

    void readOpenMenu() {
        const DWORD pid = processOf(owner());
        if (!waitFor([&] { return (popup_ = findVisible(L"#32768", L"", pid)) != nullptr; }))
            throw std::runtime_error("no popup menu of Kestrelbay's came up");
        entries_ = readMenu(popup_);
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const MenuEntry& entry = entries_[i];
            say("{\"index\": " + std::to_string(i) + ", \"id\": " + std::to_string(entry.id) +
                ", \"text\": " + quoted(entry.text) +
                ", \"separator\": " + ((entry.type & MFT_SEPARATOR) ? "true" : "false") +
                ", \"grayed\": " + ((entry.state & MFS_GRAYED) ? "true" : "false") +
                ", \"checked\": " + ((entry.state & MFS_CHECKED) ? "true" : "false") + "}");
        }
    }

    // Wine keeps a menu's items in the process that made it, so they are read
    // there, by a hook library that Windows loads into the menu's thread.
    std::vector<MenuEntry> readMenu(HWND popup) {
        auto menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
        if (!menu)
            throw std::runtime_error("the popup menu gave no menu handle");
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring library(path);
        library = library.substr(0, library.find_last_of(L"\\/") + 1) + L"kestrelbay_probe_hook.dll";
        HMODULE module = LoadLibraryW(library.c_str());
        // Through void*: GCC warns of a cast between function types otherwise.
        auto procedure =
            module ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(module, "probeHook")))
                   : nullptr;
        if (!procedure)
            throw std::runtime_error("cannot load " + utf8(library));
        HHOOK hook =
            SetWindowsHookExW(WH_CALLWNDPROC, procedure, module, GetWindowThreadProcessId(popup, nullptr));
        if (!hook)
            throw std::runtime_error("SetWindowsHookExW failed: " + std::to_string(GetLastError()));
        answered_ = false;
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(popup, RegisterWindowMessageW(probe::readMenuMessage),
                            reinterpret_cast<WPARAM>(window_), reinterpret_cast<LPARAM>(menu),
                            SMTO_ABORTIFHUNG, patience, &ignored);
        UnhookWindowsHookEx(hook);
        if (!answered_)
            throw std::runtime_error("the menu's process did not answer");
        std::vector<MenuEntry> entries;
        std::wstringstream records(received_);
        std::wstring record;
        while (std::getline(records, record, probe::recordEnd)) {
            std::wstringstream fields(record);
            std::wstring id, state, type, text;
            std::getline(fields, id, probe::fieldEnd);
            std::getline(fields, state, probe::fieldEnd);
            std::getline(fields, type, probe::fieldEnd);
            std::getline(fields, text);
            entries.push_back({static_cast<UINT>(std::stoul(id)), static_cast<UINT>(std::stoul(state)),
                               static_cast<UINT>(std::stoul(type)), text});
        }
        return entries;
    }

    HWND openPopup() {
        if (!popup_ || !IsWindow(popup_) || !IsWindowVisible(popup_))
            throw std::runtime_error("no menu is open");
        return popup_;
    }

    void waitClosed() {
        if (!waitFor([&] { return !IsWindow(popup_) || !IsWindowVisible(popup_); }))
            throw std::runtime_error("the menu stayed open");
        popup_ = nullptr;
    }

    // As a user at the keyboard: Down walks every entry but the separators
    // (a grayed one is highlighted too, as on Windows), Return picks.
    void choose(std::size_t index) {
        HWND popup = openPopup();
        if (index >= entries_.size() || (entries_[index].type & MFT_SEPARATOR) ||
            (entries_[index].state & MFS_GRAYED))
            throw std::runtime_error("entry " + std::to_string(index) + " cannot be chosen");
        for (std::size_t i = 0; i <= index; ++i)
            if (!(entries_[i].type & MFT_SEPARATOR))
                PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
        waitClosed();
    }

    void closeMenu() {
        PostMessageW(openPopup(), WM_KEYDOWN, VK_ESCAPE, 0);
        waitClosed();
    }

    static void foreground() {
        HWND window = GetForegroundWindow();
        if (!window)
            throw std::runtime_error("no foreground window");
        say(describe(window));
    }

    // "CLASS [TITLE]" or "CLASS ID [TITLE]": the class has no spaces, the title may.
    static HWND topLevel(const std::string& windowClass, const std::string& title) {
        HWND window = findVisible(wide(windowClass), wide(title));
        if (!window)
            throw std::runtime_error("no visible window of class " + windowClass +
                                     (title.empty() ? "" : " titled " + title));
        return window;
    }

    static void children(const std::string& argument) {
        const std::size_t space = argument.find(' ');
        HWND parent =
            topLevel(argument.substr(0, space), space == std::string::npos ? "" : argument.substr(space + 1));
        std::vector<HWND> controls;
        EnumChildWindows(
            parent,
            [](HWND control, LPARAM list) {
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(control);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&controls));
        for (HWND control : controls)
            say("{\"id\": " + std::to_string(GetDlgCtrlID(control)) +
                ", \"class\": " + quoted(className(control)) + ", \"text\": " + quoted(windowText(control)) +
                ", \"visible\": " + (IsWindowVisible(control) ? "true" : "false") + "}");
    }

    static void click(const std::string& argument) {
        std::istringstream words(argument);
        std::string windowClass, title;
        int id = 0;
        if (!(words >> windowClass >> id))
            throw std::runtime_error("usage: click CLASS ID [TITLE]");
        std::getline(words >> std::ws, title);
        HWND button = GetDlgItem(topLevel(windowClass, title), id);
        if (!button)
            throw std::runtime_error("no control " + std::to_string(id));
        // Posted: the click may open a modal dialog, and the probe must go on answering meanwhile.
        PostMessageW(button, BM_CLICK, 0, 0);
    }

    HWND window_ = nullptr;
    HWND popup_ = nullptr;
    std::vector<MenuEntry> entries_;
    std::wstring received_;
    bool answered_ = false;
};

} // namespace

int main() {
    Probe probe;
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::size_t space = line.find(' ');
        try {
            probe.run(line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1));
            std::printf("ok\n");
        } catch (const std::exception& error) {
            std::printf("error: %s\n", error.what());
        }
        std::fflush(stdout);
    }
    return 0;
}
