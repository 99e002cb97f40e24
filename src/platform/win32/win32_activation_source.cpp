#include "platform/win32/win32_activation_source.h"

#include "platform/safe_text.h"
#include "platform/win32/owned_handle.h"
#include "platform/win32/wide_text.h"

#include <map>

namespace kestrelbay {
namespace {

// A WinEvent callback gets no context of its own; the hook handle says which
// source it is for. Every hook calls back on the thread that made it, and
// all of ours are made on the one thread that runs the program.
std::map<HWINEVENTHOOK, Win32ActivationSource*>& sources() {
    static std::map<HWINEVENTHOOK, Win32ActivationSource*> byHook;
    return byHook;
}

HWINEVENTHOOK hook(DWORD event, WINEVENTPROC handler) {
    // Not WINEVENT_SKIPOWNPROCESS: our own windows count (see windowCameForward).
    return SetWinEventHook(event, event, nullptr, handler, 0, 0, WINEVENT_OUTOFCONTEXT);
}

DWORD processOfThread(DWORD thread) {
    const OwnedHandle handle(OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, thread));
    return handle ? GetProcessIdOfThread(handle.get()) : 0;
}

std::optional<std::string> titleOf(HWND window) {
    // As many units as the cap can hold bytes: a longer title is cut anyway.
    std::wstring title(maxTextBytes + 1, L'\0');
    const int length = GetWindowTextW(window, title.data(), static_cast<int>(title.size()));
    if (length <= 0)
        return std::nullopt;
    title.resize(static_cast<std::size_t>(length));
    return cleanText(narrow(title));
}

} // namespace

Win32ActivationSource::Win32ActivationSource() {
    foregroundHook_ = hook(EVENT_SYSTEM_FOREGROUND, handleEvent);
    restoreHook_ = hook(EVENT_SYSTEM_MINIMIZEEND, handleEvent);
    if (!foregroundHook_) {
        lose("Windows did not let Kestrelbay watch which window is in front (SetWinEventHook failed).");
        return;
    }
    sources()[foregroundHook_] = this;
    if (restoreHook_)
        sources()[restoreHook_] = this;
    setBaseline(applicationInFront(GetForegroundWindow(), 0));
}

Win32ActivationSource::~Win32ActivationSource() {
    for (HWINEVENTHOOK each : {foregroundHook_, restoreHook_}) {
        if (!each)
            continue;
        UnhookWinEvent(each);
        sources().erase(each);
    }
}

void CALLBACK Win32ActivationSource::handleEvent(HWINEVENTHOOK hook, DWORD event, HWND window, LONG, LONG,
                                                 DWORD thread, DWORD) {
    const auto found = sources().find(hook);
    if (found == sources().end())
        return;
    // A restored window need not be the one in front; read which one is.
    if (event == EVENT_SYSTEM_MINIMIZEEND)
        found->second->windowCameForward(GetForegroundWindow(), 0);
    else
        found->second->windowCameForward(window, thread);
}

void Win32ActivationSource::windowCameForward(HWND window, DWORD thread) {
    if (const std::optional<RunningApplication> application = applicationInFront(window, thread))
        publish(*application, window ? titleOf(window) : std::nullopt);
}

std::optional<RunningApplication> Win32ActivationSource::applicationInFront(HWND window, DWORD thread) {
    // Wine puts the root window in front for a moment when the active window
    // is minimised: no window is in front then, and that is no activation.
    if (window && window == GetDesktopWindow())
        return std::nullopt;
    DWORD processId = 0;
    if (window)
        GetWindowThreadProcessId(window, &processId);
    // The window may have gone by the time its event is read; the thread
    // that sent the event may still say whose it was.
    if (processId == 0 && thread != 0)
        processId = processOfThread(thread);
    if (processId == 0)
        return std::nullopt;
    // Opening the tray menu puts our hidden owner window in front, which
    // Windows requires for the menu to close on a click elsewhere; that is
    // no activation. Our own windows that the user sees are.
    if (processId == GetCurrentProcessId() && !(window && IsWindowVisible(window)))
        return std::nullopt;
    return reader_.applicationOfWindow(window, processId);
}

} // namespace kestrelbay
