#pragma once

#include "toplevel_protocol.h"
#include "wayland_connection.h"
#include "wayland_reader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kestrelbay {

// A toplevel protocol bound on a Wayland connection of its own. Once open, a
// WaylandReader reads the connection's socket; the events are handled on
// the caller's thread, in dispatch().
class ToplevelConnection {
  public:
    // Nothing, and a reason in error, when the compositor does not offer the
    // protocol or the connection fails. On return the compositor's first
    // description of its toplevels has been taken in and told to
    // report.startFrom, and reading has begun: each read adds to the eventfd
    // wakeFd. Switches that arrived right behind that description may
    // already have been delivered.
    static std::unique_ptr<ToplevelConnection> open(std::unique_ptr<WaylandConnection> connection,
                                                    const ToplevelProtocol& protocol, int wakeFd,
                                                    ToplevelBinding::Report report, std::string& error);
    ~ToplevelConnection();
    ToplevelConnection(const ToplevelConnection&) = delete;
    ToplevelConnection& operator=(const ToplevelConnection&) = delete;

    // Handles every event read so far; false, and why in error, once the
    // connection cannot be used any more.
    bool dispatch(std::string& error);
    // Whether our own windows can be brought forward on this connection.
    bool canRaise() const { return binding_->canRaise(); }
    // Asks the compositor to activate that window of ours: its handle, or
    // nothing when the compositor does not list the window (yet) or cannot
    // be asked. Main thread only: the toplevels change while events are
    // handled there.
    std::optional<std::uint32_t> activate(const OwnWindow& window);
    // Whether the compositor says that toplevel is the active one now.
    bool isActive(std::uint32_t handle) const { return binding_->toplevels().isActivated(handle); }

  private:
    explicit ToplevelConnection(std::unique_ptr<WaylandConnection> connection);

    // Handles what is read until the first description is complete.
    bool awaitStart(int wakeFd, std::string& error);

    std::unique_ptr<WaylandConnection> connection_;
    std::unique_ptr<ToplevelBinding> binding_;
    bool started_ = false;
    // Stopped first thing in the destructor, before the binding and the connection go.
    std::unique_ptr<WaylandReader> reader_;
};

} // namespace kestrelbay
