#pragma once

#include "foreign_toplevel_tracker.h"
#include "platform/own_window.h"
#include "platform/wayland/wayland_connection.h"
#include "wayland_reader.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;
struct wl_seat;

namespace kestrelbay {

// The compositor's wlr-foreign-toplevel manager bound on a Wayland
// connection: it speaks the protocol and hands every event to a tracker of
// its own. Once open, a WaylandReader reads the connection's socket; the
// events are handled on the caller's thread, in dispatch().
class ToplevelConnection {
  public:
    // Where the tracker starts from: the application in front at the end of
    // the compositor's first burst.
    using StartFrom = std::function<void(const std::optional<RunningApplication>&)>;

    // Nothing, and a reason in error, when the compositor does not offer the
    // protocol or the connection fails. On return the compositor's first
    // burst (every open toplevel) has been taken in and told to startFrom,
    // and reading has begun: each read adds to the eventfd wakeFd. Switches
    // that arrived right behind the burst may already have been delivered.
    static std::unique_ptr<ToplevelConnection> open(std::unique_ptr<WaylandConnection> connection, int wakeFd,
                                                    ForeignToplevelTracker::Namer namer,
                                                    ForeignToplevelTracker::Deliver deliver,
                                                    StartFrom startFrom, std::string& error);
    ~ToplevelConnection();
    ToplevelConnection(const ToplevelConnection&) = delete;
    ToplevelConnection& operator=(const ToplevelConnection&) = delete;

    // Handles every event read so far; false, and why in error, once the
    // connection cannot be used any more.
    bool dispatch(std::string& error);
    std::size_t toplevelCount() const { return handles_.size(); }
    // Asks the compositor to activate that window of ours on the first seat:
    // its handle, or nothing when the compositor does not list the window
    // (yet) or offers no seat. Main thread only: the handles change while
    // events are handled there.
    std::optional<std::uint32_t> activate(const OwnWindow& window);
    // Whether the compositor says that toplevel is the active one now.
    bool isActive(std::uint32_t handle) const { return tracker_.isActive(handle); }

  private:
    ToplevelConnection(std::unique_ptr<WaylandConnection> connection, ForeignToplevelTracker::Namer namer,
                       ForeignToplevelTracker::Deliver deliver);

    // The protocol's listeners, which reach into the state here.
    struct Callbacks;

    // Whether the compositor still reports its windows.
    bool watching(std::string& error) const;
    void forget(zwlr_foreign_toplevel_handle_v1* handle);

    std::unique_ptr<WaylandConnection> connection_;
    zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
    wl_seat* seat_ = nullptr; // for activate requests; none on a compositor without one
    bool managerFinished_ = false;
    StartFrom startFrom_;
    std::unordered_map<std::uint32_t, zwlr_foreign_toplevel_handle_v1*> handles_;
    ForeignToplevelTracker tracker_;
    // Stopped first thing in the destructor, before the connection goes.
    std::unique_ptr<WaylandReader> reader_;
};

} // namespace kestrelbay
