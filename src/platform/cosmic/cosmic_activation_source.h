#pragma once

#include "cosmic_toplevel_tracker.h"
#include "platform/desktop/app_id_names.h"
#include "platform/socket_activation_source.h"
#include "platform/toplevel_raise.h"
#include "platform/wayland/wayland_connection.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>

struct ext_foreign_toplevel_list_v1;
struct ext_foreign_toplevel_handle_v1;
struct zcosmic_toplevel_info_v1;
struct zcosmic_toplevel_handle_v1;
struct zcosmic_toplevel_manager_v1;
struct wl_seat;

namespace kestrelbay {

// Application activations on COSMIC (cosmic-comp), which offers no
// wlr-foreign-toplevel-management: the toplevels and their app ids come from
// ext-foreign-toplevel-list, and whether one is activated from COSMIC's own
// toplevel info (version 2 or later), whose handle for a toplevel is asked
// for with the ext handle. The state handling lives in
// CosmicToplevelTracker; this class only speaks the protocols.
//
// Single-threaded: observers are called synchronously inside dispatch(),
// while libwayland hands over the queued events.
//
// Where cosmic-comp also offers us its toplevel management (what its panel
// and dock bring windows forward with), the source brings our own windows to
// the front with its activate request.
class CosmicActivationSource final : public SocketActivationSource, public OwnWindowRaiser {
  public:
    // What the compositor must offer, for messages.
    static constexpr const char* protocol =
        "COSMIC's toplevel info (ext_foreign_toplevel_list_v1 with zcosmic_toplevel_info_v1)";
    static bool isOffered(const WaylandConnection& connection);

    // Starts on a connection whose compositor offers both protocols. Nothing,
    // and a reason in error, when it cannot. Returns once the state of every
    // open toplevel is known, so the window in front is where it starts from.
    static std::unique_ptr<CosmicActivationSource> start(std::unique_ptr<WaylandConnection> connection,
                                                         SocketPoller& poller, std::string& error);
    // connect() and start(), for a display known to be COSMIC's.
    static std::unique_ptr<CosmicActivationSource> connect(const char* displayName, SocketPoller& poller,
                                                           std::string& error);
    ~CosmicActivationSource() override;

    int fileDescriptor() const override;
    // Toplevels that are still open, as the compositor listed them.
    std::size_t toplevelCount() const { return handles_.size(); }

    // This source, when the compositor offers the toplevel manager with its
    // activate request, and a seat to activate on; nothing otherwise.
    OwnWindowRaiser* ownWindowRaiser() override;
    // On the main thread, as every call into the connection.
    void bringForward(const OwnWindow& window, Done done) override;

  private:
    CosmicActivationSource(std::unique_ptr<WaylandConnection> connection, SocketPoller& poller);

    // The protocols' listeners, which reach into the state here.
    struct Callbacks;
    struct Handles {
        ext_foreign_toplevel_handle_v1* ext = nullptr;
        zcosmic_toplevel_handle_v1* cosmic = nullptr;
    };

    bool handleQueued(std::string& error) override;
    // Whether the compositor still reports its windows.
    bool watching(std::string& error) const;
    void add(ext_foreign_toplevel_handle_v1* handle);
    void forget(ext_foreign_toplevel_handle_v1* handle);
    // Asks the compositor to activate that window of ours: its ext handle's
    // id, or nothing when the compositor does not list it (yet).
    std::optional<std::uint32_t> activate(const OwnWindow& window);
    void raisePending();

    std::unique_ptr<WaylandConnection> connection_;
    ext_foreign_toplevel_list_v1* list_ = nullptr;
    zcosmic_toplevel_info_v1* info_ = nullptr;
    zcosmic_toplevel_manager_v1* manager_ = nullptr; // none when not offered
    bool canActivate_ = false;                       // the manager lists the activate capability
    wl_seat* seat_ = nullptr;                        // for activate requests
    bool finished_ = false;
    bool stateSeen_ = false;
    bool batchEnded_ = false;                                  // an info `done` has arrived after a state
    std::unordered_map<std::uint32_t, Handles> handles_;       // by the ext handle's id
    std::unordered_map<std::uint32_t, std::uint32_t> extIdOf_; // by the cosmic handle's id

    AppIdNames names_;
    CosmicToplevelTracker tracker_;
    ToplevelRaise raise_;
};

} // namespace kestrelbay
