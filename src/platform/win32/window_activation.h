#pragma once

#include "platform/own_window.h"

#include <windows.h>

#include <vector>

namespace kestrelbay {

// What every top-level window of ours does to come forward and to say
// whether it did.

// Shows the window (restored if minimised), puts it on top of its band,
// asks for the foreground and gives `focus` the keyboard.
void presentWindow(HWND window, HWND insertAfter, HWND focus);

// The window as a program that watches windows lists it: our app id, its
// title, our process.
OwnWindow ownWindowOf(HWND window);

// The callers of whenActive waiting for one window to become the active one,
// each with a timer of its own on that window; the timers end with the
// window, and those still waiting then hear nothing.
class ActivationWaits {
  public:
    // How long Windows may take to activate the window.
    static constexpr UINT timeoutMs = 4000;

    ActivationWaits() = default;
    ActivationWaits(const ActivationWaits&) = delete;
    ActivationWaits& operator=(const ActivationWaits&) = delete;

    // done(true) at once for the foreground window, done(false) at once for
    // one off screen; otherwise the wait starts.
    void add(HWND window, OwnWindowRaiser::Done done);
    // Ends every wait, true: the window was activated. May be the last
    // thing the window's procedure does, since `done` may destroy the window.
    void activated(HWND window);
    // The window's WM_TIMER; true when the timer was one of these waits',
    // which then ends with done(false).
    bool timerFired(HWND window, UINT_PTR timer);

  private:
    struct Wait {
        UINT_PTR timer;
        OwnWindowRaiser::Done done;
    };

    std::vector<Wait> waits_;
    UINT_PTR nextTimer_ = firstTimer;
    static constexpr UINT_PTR firstTimer = 0x4B00; // above the ids our windows use for anything else
};

} // namespace kestrelbay
