#pragma once

#include "foreign_toplevel_tracker.h"
#include "platform/desktop/app_id_names.h"
#include "platform/socket_activation_source.h"
#include "platform/wayland/wayland_connection.h"

#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>

struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

namespace kestrelbay {

// Application activations on a wlroots-family compositor (sway, Hyprland,
// labwc, river, Wayfire, niri, ...), read from wlr-foreign-toplevel-management
// on a Wayland connection of its own, not the toolkit's. The state handling
// lives in ForeignToplevelTracker; this class only speaks the protocol.
//
// Single-threaded: observers are called synchronously inside dispatch(),
// while libwayland hands over the queued events.
class WlrootsActivationSource final : public SocketActivationSource {
  public:
    // What the compositor must offer, for messages.
    static constexpr const char* protocol =
        "wlr-foreign-toplevel-management (zwlr_foreign_toplevel_manager_v1)";
    static bool isOffered(const WaylandConnection& connection);

    // Starts on a connection whose compositor offers the protocol. Nothing,
    // and a reason in error, when it cannot. Nothing is left queued on return.
    static std::unique_ptr<WlrootsActivationSource> start(std::unique_ptr<WaylandConnection> connection,
                                                          SocketPoller& poller, std::ostream& warnings,
                                                          std::string& error);
    // connect() and start(), for a display known to be a wlroots compositor.
    static std::unique_ptr<WlrootsActivationSource> connect(const char* displayName, SocketPoller& poller,
                                                            std::ostream& warnings, std::string& error);
    ~WlrootsActivationSource() override;

    // The connection's socket.
    int fileDescriptor() const override;

    // Handles of toplevels that are still open, as the compositor listed them.
    std::size_t toplevelCount() const { return handles_.size(); }

  private:
    WlrootsActivationSource(std::unique_ptr<WaylandConnection> connection, SocketPoller& poller);

    // The protocol's listeners, which reach into the state here.
    struct Callbacks;

    bool handleQueued(std::string& error) override;
    // Whether the compositor still reports its windows.
    bool watching(std::string& error) const;
    void forget(zwlr_foreign_toplevel_handle_v1* handle);

    std::unique_ptr<WaylandConnection> connection_;
    zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
    bool managerFinished_ = false;
    std::unordered_map<std::uint32_t, zwlr_foreign_toplevel_handle_v1*> handles_;

    AppIdNames names_;
    ForeignToplevelTracker tracker_;
};

} // namespace kestrelbay
