#include "platform/win32/window_activation.h"

#include "platform/win32/wide_text.h"

#include <string>
#include <utility>

namespace kestrelbay {

void presentWindow(HWND window, HWND insertAfter, HWND focus) {
    ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
    SetWindowPos(window, insertAfter, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    // Granted while the user works in our menu or window; elsewhere Windows
    // flashes the taskbar button instead, which is all a program may ask.
    SetForegroundWindow(window);
    SetFocus(focus ? focus : window);
}

OwnWindow ownWindowOf(HWND window) {
    std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    title.resize(
        static_cast<std::size_t>(GetWindowTextW(window, title.data(), static_cast<int>(title.size()))));
    return OwnWindow{"com.kestrelbay.Kestrelbay", narrow(title),
                     static_cast<std::uint32_t>(GetCurrentProcessId())};
}

void ActivationWaits::add(HWND window, OwnWindowRaiser::Done done) {
    if (!IsWindowVisible(window) || GetForegroundWindow() == window) {
        done(IsWindowVisible(window) != FALSE);
        return;
    }
    const UINT_PTR timer = nextTimer_++;
    if (!SetTimer(window, timer, timeoutMs, nullptr)) {
        done(false);
        return;
    }
    waits_.push_back(Wait{timer, std::move(done)});
}

void ActivationWaits::activated(HWND window) {
    std::vector<Wait> ended = std::move(waits_);
    waits_.clear();
    for (const Wait& wait : ended)
        KillTimer(window, wait.timer);
    // Neither this object nor its window is touched from here on.
    for (Wait& wait : ended)
        wait.done(true);
}

bool ActivationWaits::timerFired(HWND window, UINT_PTR timer) {
    for (auto wait = waits_.begin(); wait != waits_.end(); ++wait) {
        if (wait->timer != timer)
            continue;
        KillTimer(window, timer);
        OwnWindowRaiser::Done done = std::move(wait->done);
        waits_.erase(wait);
        done(false);
        return true;
    }
    return false;
}

} // namespace kestrelbay
