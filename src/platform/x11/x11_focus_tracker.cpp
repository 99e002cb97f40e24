#include "x11_focus_tracker.h"

namespace kestrelbay {
namespace {

using FocusMode = X11FocusTracker::FocusMode;
using FocusDetail = X11FocusTracker::FocusDetail;

// Grab transitions are the manager's key bindings and menus, and pointer
// details are focus following the pointer across the root: neither is a
// window becoming active. Values the protocol does not define are neither.
bool isFocusChange(const X11FocusTracker::FocusIn& event) {
    if (event.mode != FocusMode::notifyNormal && event.mode != FocusMode::notifyWhileGrabbed)
        return false;
    switch (event.detail) {
    case FocusDetail::notifyAncestor:
    case FocusDetail::notifyVirtual:
    case FocusDetail::notifyInferior:
    case FocusDetail::notifyNonlinear:
    case FocusDetail::notifyNonlinearVirtual:
        return true;
    default:
        return false;
    }
}

} // namespace

X11FocusTracker::X11FocusTracker(HasWmState hasWmState, ManagerRunning managerRunning, Deliver deliver)
    : hasWmState_(std::move(hasWmState)), managerRunning_(std::move(managerRunning)),
      deliver_(std::move(deliver)) {}

X11FocusTracker::Window X11FocusTracker::started(Window active) {
    // Without a manager the property is a leftover.
    return active != noWindow && managerRunning_() ? active : noWindow;
}

std::vector<X11FocusTracker::Window> X11FocusTracker::listed(std::span<const Window> clients) {
    // A window stays a client until it is destroyed: a restarted manager
    // empties its list and focuses windows while it takes them over again.
    std::vector<Window> added;
    for (const Window window : clients)
        if (window != noWindow && clients_.insert(window).second)
            added.push_back(window);
    return added;
}

void X11FocusTracker::focusIn(const FocusIn& event) {
    if (!isFocusChange(event) || event.window == noWindow)
        return;
    if (!clients_.contains(event.window)) {
        // Focus moved into an inferior: a manager's frame, not a client.
        if (event.detail == FocusDetail::notifyVirtual || event.detail == FocusDetail::notifyNonlinearVirtual)
            return;
        // openbox focuses a new window before it lists it, but after it has
        // given it WM_STATE.
        if (!hasWmState_(event.window))
            return;
        clients_.insert(event.window);
    }
    reportsFocus_.insert(event.window);
    deliver_(event.window);
}

void X11FocusTracker::activeWindowRead(Window active) {
    if (!activeWindowStale_)
        return;
    activeWindowStale_ = false;
    if (active == noWindow || !managerRunning_())
        return;
    // The manager names only windows it manages, whatever its client list says yet.
    clients_.insert(active);
    // A window that reports focus has its activations recorded, in order, by
    // its focus events; the property may lag behind them and adds nothing.
    if (reportsFocus_.contains(active))
        return;
    deliver_(active);
}

void X11FocusTracker::destroyed(Window window) {
    reportsFocus_.erase(window);
    clients_.erase(window);
}

} // namespace kestrelbay
