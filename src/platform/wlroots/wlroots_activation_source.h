#pragma once

#include "foreign_toplevel_tracker.h"
#include "platform/desktop/desktop_entry_index.h"
#include "platform/socket_activation_source.h"

#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>

struct wl_display;
struct wl_registry;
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
    // Nothing, and a reason in error, when the display cannot be reached or
    // does not offer the protocol. Nothing is left queued on return.
    static std::unique_ptr<WlrootsActivationSource> connect(const char* displayName, SocketPoller& poller,
                                                            std::ostream& warnings, std::string& error);
    ~WlrootsActivationSource() override;

    // The connection's socket.
    int fileDescriptor() const override;

    // Handles of toplevels that are still open, as the compositor listed them.
    std::size_t toplevelCount() const { return handles_.size(); }

  private:
    WlrootsActivationSource(wl_display* display, SocketPoller& poller);

    // The protocol's listeners, which reach into the state here.
    struct Callbacks;

    bool handleQueued(std::string& error) override;
    bool roundtrip(std::string& error);
    bool settled(int result, std::string& error) const;
    std::string connectionError() const;
    void forget(zwlr_foreign_toplevel_handle_v1* handle);
    RunningApplication name(const std::string& appId);

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
    std::uint32_t managerName_ = 0;
    std::uint32_t managerVersion_ = 0;
    bool managerFinished_ = false;
    std::unordered_map<std::uint32_t, zwlr_foreign_toplevel_handle_v1*> handles_;

    DesktopEntryIndex entries_;
    std::uint64_t entriesGeneration_ = 0;
    std::unordered_map<std::string, RunningApplication> identities_; // by app id, a cache of names
    ForeignToplevelTracker tracker_;
};

} // namespace kestrelbay
