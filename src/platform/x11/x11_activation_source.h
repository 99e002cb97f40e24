#pragma once

#include "platform/desktop/desktop_entry_index.h"
#include "platform/desktop/identity_cache.h"
#include "platform/linux/socket_activation_source.h"
#include "window_identity.h"
#include "x11_connection.h"
#include "x11_focus_tracker.h"
#include "xcb_handles.h"

#include <deque>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace kestrelbay {

// Application activations on an X11 desktop. This is the event pump: it takes
// the events of its own connection in order, hands the focus facts to an
// X11FocusTracker (which decides what is an activation), keeps track of the
// window manager and names the windows the tracker reports.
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
    void onDestroy(xcb_window_t window);
    // _NET_ACTIVE_WINDOW now; None when the root has none.
    xcb_window_t activeWindow();
    void readActiveWindow();
    void refreshWindowManager();
    bool windowManagerRunning();
    void refreshClients();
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
    X11FocusTracker tracker_;
    std::optional<xcb_window_t> wmCheckWindow_; // unknown until first read

    // Events taken from xcb but not handled yet, so that a read can look
    // ahead at the focus events that arrived before its reply.
    std::deque<XcbEvent> pending_;
};

} // namespace kestrelbay
