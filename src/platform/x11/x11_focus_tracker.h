#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_set>
#include <vector>

namespace kestrelbay {

// Which window of an X11 desktop becomes active, from what the server and the
// window manager say: _NET_ACTIVE_WINDOW, the FocusIn events of the client
// windows, _NET_CLIENT_LIST and WM_STATE. No X calls: the source decodes the
// events and feeds them in the order they arrive, and answers the two
// questions that need a round trip when the tracker asks them.
//
// A PropertyNotify does not carry the new value, so a short steal (A, B, A in
// one burst) can read A twice. FocusIn events do carry their window and are
// queued in the order the server moved the focus, so they are the record of
// activations. The property is read once the queue is drained, and its value
// counts only for a window that has never reported focus (one that takes no
// input, or a new window focused before our selection reached the server).
// Every activation is delivered, also one of the window delivered last:
// dropping repeats of one application is the source's business.
class X11FocusTracker {
  public:
    using Window = std::uint32_t;
    static constexpr Window noWindow = 0;

    // A FocusIn's mode and detail, numbered as the X protocol numbers them.
    enum class FocusMode : std::uint8_t { notifyNormal, notifyGrab, notifyUngrab, notifyWhileGrabbed };
    enum class FocusDetail : std::uint8_t {
        notifyAncestor,
        notifyVirtual,
        notifyInferior,
        notifyNonlinear,
        notifyNonlinearVirtual,
        notifyPointer,
        notifyPointerRoot,
        notifyNone,
    };
    struct FocusIn {
        Window window;
        FocusMode mode;
        FocusDetail detail;
    };

    // Whether the window has WM_STATE, which managers set on the windows they manage.
    using HasWmState = std::function<bool(Window)>;
    // Whether a running window manager publishes _NET_ACTIVE_WINDOW, looking
    // again when none did: a starting one may finish its hints without a
    // notification the source watches.
    using ManagerRunning = std::function<bool()>;
    // An activation: this window is the active one now.
    using Deliver = std::function<void(Window)>;

    X11FocusTracker(HasWmState hasWmState, ManagerRunning managerRunning, Deliver deliver);

    // _NET_ACTIVE_WINDOW as read when watching begins (noWindow for None or
    // none at all). The window returned is where we start from, not an
    // activation.
    Window started(Window active);
    // _NET_CLIENT_LIST as read now. Returned: the windows it makes clients,
    // whose focus the source should watch.
    std::vector<Window> listed(std::span<const Window> clients);
    void focusIn(const FocusIn& event);
    // A PropertyNotify of _NET_ACTIVE_WINDOW on the root.
    void activeWindowChanged() { activeWindowStale_ = true; }
    // Whether the property changed since it was last read. The source reads
    // it once nothing older is queued, so that the value cannot overtake the
    // events before it.
    bool activeWindowStale() const { return activeWindowStale_; }
    // That read: noWindow for None or no property. Ignored unless stale.
    void activeWindowRead(Window active);
    void destroyed(Window window);

    // Windows taken for clients of the manager, for tests and diagnostics.
    bool isClient(Window window) const { return clients_.contains(window); }
    std::size_t clientCount() const { return clients_.size(); }

  private:
    HasWmState hasWmState_;
    ManagerRunning managerRunning_;
    Deliver deliver_;
    std::unordered_set<Window> clients_;      // every window a manager has listed, until destroyed
    std::unordered_set<Window> reportsFocus_; // clients seen in a FocusIn
    bool activeWindowStale_ = false;
};

} // namespace kestrelbay
