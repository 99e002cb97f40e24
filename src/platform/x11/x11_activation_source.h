#pragma once

#include "platform/desktop/desktop_entry_index.h"
#include "platform/desktop/identity_cache.h"
#include "platform/socket_activation_source.h"
#include "window_identity.h"
#include "x11_connection.h"
#include "xcb_handles.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_set>

namespace kestrelbay {

// Application activations on an X11 desktop, read from the window manager's
// _NET_ACTIVE_WINDOW and from the focus events of its client windows.
//
// A PropertyNotify does not carry the new value, so a short steal (A, B, A in
// one burst) can read A twice. FocusIn events do carry their window and are
// queued in the order the server moved the focus, so they are the record of
// activations. The property is read once the queue is drained, and its value
// counts only for a window that has never reported focus (one that takes no
// input, or a new window focused before our selection reached the server).
//
// Single-threaded: observers are called synchronously inside dispatch().
class X11ActivationSource final : public SocketActivationSource {
  public:
    // Nothing, and a reason in error, when the display cannot be used.
    // Nothing is left queued on return: the fd signals the next event.
    static std::unique_ptr<X11ActivationSource> connect(const char* displayName, SocketPoller& poller,
                                                        std::ostream& warnings, std::string& error);
    ~X11ActivationSource() override;

    // The connection's socket.
    int fileDescriptor() const override;

    // Windows whose application is remembered; each entry goes with its window.
    std::size_t cachedIdentityCount() const { return identities_.size(); }

  private:
    X11ActivationSource(X11Connection connection, SocketPoller& poller, std::ostream& warnings);

    bool handleQueued(std::string& error) override;

    void start();
    void handle(const xcb_generic_event_t& event);
    void onRootProperty(xcb_atom_t property);
    void onFocusIn(const xcb_focus_in_event_t& event);
    void onDestroy(xcb_window_t window);
    void refreshWindowManager();
    void refreshClients();
    void readActiveWindow();
    bool hasWmState(xcb_window_t window);
    void activate(xcb_window_t window);
    std::optional<RunningApplication> identityOf(xcb_window_t window);
    void watch(xcb_window_t window);
    bool windowManagerPresent() const { return wmCheckWindow_ && *wmCheckWindow_ != XCB_WINDOW_NONE; }

    X11Connection connection_;
    std::ostream& warnings_;
    DesktopEntryIndex entries_;
    WindowIdentityResolver resolver_;

    IdentityCache<xcb_window_t> identities_;
    std::unordered_set<xcb_window_t> clients_;      // every window a manager has listed, until destroyed
    std::unordered_set<xcb_window_t> reportsFocus_; // clients seen in a FocusIn
    std::optional<xcb_window_t> wmCheckWindow_;     // unknown until first read
    bool activeWindowChanged_ = false;              // a PropertyNotify not yet followed by a read

    // Events taken from xcb but not handled yet, so that a read can look
    // ahead at the focus events that arrived before its reply.
    std::deque<XcbEvent> pending_;
};

} // namespace kestrelbay
