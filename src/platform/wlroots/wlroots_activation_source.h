#pragma once

#include "foreign_toplevel_tracker.h"
#include "platform/activation_source.h"
#include "platform/desktop/desktop_entry_index.h"

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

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
// after libwayland has handed over every queued event.
class WlrootsActivationSource final : public ActivationSource {
  public:
    // Nothing, and a reason in error, when the display cannot be reached or
    // does not offer the protocol. Nothing is left queued on return.
    static std::unique_ptr<WlrootsActivationSource> connect(const char* displayName, std::ostream& warnings,
                                                            std::string& error);
    ~WlrootsActivationSource() override;

    Token addObserver(Callback callback) override;
    void removeObserver(Token token) override;

    // The connection's socket; dispatch() when it is readable.
    int fileDescriptor() const;
    // Handles every queued event; false once the connection is lost.
    bool dispatch();
    // Why dispatch() returned false.
    const std::string& lastError() const { return lastError_; }

    // Handles of toplevels that are still open, as the compositor listed them.
    std::size_t toplevelCount() const { return handles_.size(); }

  private:
    explicit WlrootsActivationSource(wl_display* display);

    // The protocol's listeners, which reach into the state here.
    struct Callbacks;

    bool roundtrip();
    bool failed(const std::string& reason);
    void forget(zwlr_foreign_toplevel_handle_v1* handle);
    AppIdentity name(const std::string& appId);
    void deliverQueued();

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
    std::uint32_t managerName_ = 0;
    std::uint32_t managerVersion_ = 0;
    bool managerFinished_ = false;
    std::unordered_map<std::uint32_t, zwlr_foreign_toplevel_handle_v1*> handles_;

    DesktopEntryIndex entries_;
    std::uint64_t entriesGeneration_ = 0;
    std::unordered_map<std::string, AppIdentity> identities_; // by app id, a cache of names
    ForeignToplevelTracker tracker_;
    std::vector<AppIdentity> ready_;

    std::map<Token, Callback> observers_;
    Token lastToken_ = 0;
    std::string lastError_;
};

} // namespace kestrelbay
