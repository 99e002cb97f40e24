#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrelbay::testing {

// A property written verbatim, for the garbage a misbehaving client may set.
struct RawProperty {
    std::string name;
    std::string type;
    std::uint8_t format = 8;
    std::string bytes; // for format 16 or 32, native-endian items
};

// What a test window claims about itself.
struct WindowSpec {
    std::optional<std::string> instance;  // WM_CLASS, first string
    std::optional<std::string> className; // WM_CLASS, second string
    std::optional<std::string> gtkApplicationId;
    std::optional<std::string> kdeDesktopFile;
    std::optional<std::uint32_t> pid;
    std::vector<RawProperty> raw;
};

// A client of our own on its own connection: maps windows that look like
// other applications' and asks the window manager to activate them, as a
// pager would.
class TestClient {
  public:
    using Clock = std::chrono::steady_clock;

    explicit TestClient(const std::string& display);
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    // Maps a window; with a manager running, returns once it manages it (WM_STATE set).
    xcb_window_t map(const WindowSpec& spec, bool waitManaged = true);
    // Sends the _NET_ACTIVE_WINDOW request and flushes it.
    void activate(xcb_window_t window);
    // Queues the request without flushing, so that several leave in one write.
    void queueActivate(xcb_window_t window);
    void flush();
    void iconify(xcb_window_t window);
    void destroy(xcb_window_t window);

    xcb_window_t activeWindow();
    bool isManaged(xcb_window_t window);
    // Some client holds the selection, e.g. a tray host _NET_SYSTEM_TRAY_S0.
    bool hasSelectionOwner(const std::string& selection);
    // Where the keyboard focus is, as the X server says.
    xcb_window_t inputFocus();
    // Reads this connection's events; true when there were any.
    bool drainEvents();
    // Returns once the window manager has handled every request sent before.
    bool syncWithWindowManager();
    // The windows of ours that got the keyboard focus, in the order the
    // server says, one entry per change: what really happened.
    const std::vector<xcb_window_t>& focusLog() const { return focusLog_; }
    // The window has the keyboard focus; for XCB_WINDOW_NONE, no window is active.
    bool isActive(xcb_window_t window);
    bool waitActive(xcb_window_t window, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Handles this connection's events until done() or the deadline; done()
    // may also look beyond this connection.
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    xcb_connection_t* connection() const { return connection_; }

  private:
    xcb_atom_t atom(const std::string& name);
    void setProperty(xcb_window_t window, const std::string& name, xcb_atom_t type, std::uint8_t format,
                     const std::string& bytes);
    bool hasProperty(xcb_window_t window, xcb_atom_t property);
    void handle(const xcb_generic_event_t& event);
    void sendSyncRequest();

    xcb_connection_t* connection_;
    xcb_screen_t* screen_;
    xcb_ewmh_connection_t ewmh_{};
    xcb_atom_t wmState_;
    xcb_window_t syncWindow_ = XCB_WINDOW_NONE;
    bool synced_ = false;
    std::vector<xcb_window_t> focusLog_;
};

} // namespace kestrelbay::testing
