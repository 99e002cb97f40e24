#pragma once

#include "platform/desktop/app_id_names.h"
#include "platform/socket_activation_source.h"
#include "platform/toplevel_raise.h"
#include "platform/wayland/wayland_connection.h"
#include "toplevel_connection.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kestrelbay {

// Application activations on a wlroots-family compositor (sway, Hyprland,
// labwc, river, Wayfire, niri, Mir, ...), read from
// wlr-foreign-toplevel-management on a Wayland connection of its own, not the
// toolkit's. The state handling lives in ForeignToplevelTracker, the protocol
// in ToplevelConnection; this class names applications and outlives
// connections.
//
// A connection the compositor drops while it lives on (it drops a client
// that falls behind, or one it takes for misbehaving) pauses the source, and
// a new connection resumes it from what is in front then. Only a compositor
// that cannot be reached any more loses it.
//
// Observers are called on the main thread inside dispatch(); only the
// reading of the socket happens on a thread of its own.
//
// It also brings our own windows to the front with the protocol's activate
// request, which compositors honour whatever their rule for a client's own
// activation requests is (sway's default only marks the window urgent).
class WlrootsActivationSource final : public SocketActivationSource, public OwnWindowRaiser {
  public:
    // What the compositor must offer, for messages.
    static constexpr const char* protocol =
        "wlr-foreign-toplevel-management (zwlr_foreign_toplevel_manager_v1)";
    static bool isOffered(const WaylandConnection& connection);

    // Starts on a connection whose compositor offers the protocol; connects
    // again to the same display when dropped. Nothing, and a reason in error,
    // when it cannot. Nothing is left queued on return.
    static std::unique_ptr<WlrootsActivationSource> start(std::unique_ptr<WaylandConnection> connection,
                                                          SocketPoller& poller, std::ostream& warnings,
                                                          std::string& error);
    // connect() and start(), for a display known to be a wlroots compositor.
    static std::unique_ptr<WlrootsActivationSource> connect(const char* displayName, SocketPoller& poller,
                                                            std::ostream& warnings, std::string& error);
    ~WlrootsActivationSource() override;

    // Readable when the connection has something to handle (an eventfd).
    int fileDescriptor() const override { return wakeFd_; }

    // Handles of toplevels that are still open, as the compositor listed them.
    std::size_t toplevelCount() const { return connection_ ? connection_->toplevelCount() : 0; }

    OwnWindowRaiser* ownWindowRaiser() override { return this; }
    // On the main thread, as every call into the connection.
    void bringForward(const OwnWindow& window, Done done) override;

  private:
    WlrootsActivationSource(std::optional<std::string> displayName, int wakeFd, SocketPoller& poller);

    // A switch and the window's title as it was then.
    struct Activation {
        RunningApplication application;
        std::optional<std::string> title;
    };

    bool open(std::unique_ptr<WaylandConnection> connection, std::string& error,
              std::vector<Activation>& early);
    bool handleQueued(std::string& error) override;
    void raisePending();

    std::optional<std::string> displayName_;
    int wakeFd_;
    AppIdNames names_;
    std::unique_ptr<ToplevelConnection> connection_;
    // While a connection opens: the switches that came right behind its first burst.
    std::optional<std::vector<Activation>> early_;
    ToplevelRaise raise_;
};

} // namespace kestrelbay
