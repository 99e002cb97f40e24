#include "wlroots_toplevels.h"

#include "foreign_toplevel_tracker.h"
#include "platform/wayland/wayland_connection.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace kestrelbay {
namespace {

// Versions 1–3 carry everything read here; later ones add events we do not need.
constexpr std::uint32_t maxManagerVersion = 3;

std::uint32_t idOf(zwlr_foreign_toplevel_handle_v1* handle) {
    return wl_proxy_get_id(reinterpret_cast<wl_proxy*>(handle));
}

// The manager bound on a connection, a handle per toplevel, and the seat
// that activate requests name.
class WlrootsBinding final : public ToplevelBinding {
  public:
    WlrootsBinding(WaylandConnection& connection, Report report)
        : connection_(connection), startFrom_(std::move(report.startFrom)),
          tracker_(std::move(report.name), std::move(report.deliver)) {}
    ~WlrootsBinding() override;

    void bind(const WaylandConnection::Global& manager);

    bool watching(std::string& error) const override;
    const ToplevelTable& toplevels() const override { return tracker_.toplevels(); }
    // The request is part of the protocol itself.
    bool canRaise() const override { return true; }
    bool activate(Handle handle) override;

  private:
    // The protocol's listeners, which reach into the state here.
    struct Callbacks;

    void forget(zwlr_foreign_toplevel_handle_v1* handle);

    WaylandConnection& connection_;
    StartFrom startFrom_;
    zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
    wl_seat* seat_ = nullptr; // for activate requests; none on a compositor without one
    bool managerFinished_ = false;
    std::unordered_map<std::uint32_t, zwlr_foreign_toplevel_handle_v1*> handles_;
    ForeignToplevelTracker tracker_;
};

struct WlrootsBinding::Callbacks {
    static WlrootsBinding& self(void* data) { return *static_cast<WlrootsBinding*>(data); }

    static void toplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                         zwlr_foreign_toplevel_handle_v1* handle) {
        WlrootsBinding& binding = self(data);
        binding.handles_.insert_or_assign(idOf(handle), handle);
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handleListener, data);
        binding.tracker_.created(idOf(handle));
    }
    static void finished(void* data, zwlr_foreign_toplevel_manager_v1*) {
        self(data).managerFinished_ = true;
    }

    static void title(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* text) {
        self(data).tracker_.title(idOf(handle), text ? text : "");
    }
    static void appId(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* text) {
        self(data).tracker_.appId(idOf(handle), text ? text : "");
    }
    static void outputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void outputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void state(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_array* states) {
        self(data).tracker_.state(idOf(handle),
                                  arrayHolds(states, ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED),
                                  arrayHolds(states, ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED));
    }
    static void done(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
        self(data).tracker_.done(idOf(handle));
    }
    static void closed(void* data, zwlr_foreign_toplevel_handle_v1* handle) { self(data).forget(handle); }
    static void parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

    // The compositor answers a sync right behind the burst it sends on bind;
    // events after the answer are switches, even when read in the same batch.
    static void burstOver(void* data, wl_callback* callback, std::uint32_t) {
        wl_callback_destroy(callback);
        self(data).startFrom_(self(data).tracker_.startupComplete());
    }

    static constexpr wl_callback_listener burstListener{burstOver};
    static constexpr zwlr_foreign_toplevel_manager_v1_listener managerListener{toplevel, finished};
    static constexpr zwlr_foreign_toplevel_handle_v1_listener handleListener{
        title, appId, outputEnter, outputLeave, state, done, closed, parent, nullptr};
};

void WlrootsBinding::bind(const WaylandConnection::Global& manager) {
    manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(connection_.bind(
        manager, &zwlr_foreign_toplevel_manager_v1_interface, std::min(manager.version, maxManagerVersion)));
    zwlr_foreign_toplevel_manager_v1_add_listener(manager_, &Callbacks::managerListener, this);
    // The compositor describes every open toplevel right after the bind; all
    // of it comes before the sync's answer, so the window in front is known
    // then.
    wl_callback_add_listener(wl_display_sync(connection_.display()), &Callbacks::burstListener, this);
    // Its events are none of our business.
    if (const WaylandConnection::Global* seat = connection_.find(wl_seat_interface.name))
        seat_ = static_cast<wl_seat*>(connection_.bind(*seat, &wl_seat_interface, 1));
}

WlrootsBinding::~WlrootsBinding() {
    for (const auto& [id, handle] : handles_)
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
    if (manager_)
        zwlr_foreign_toplevel_manager_v1_destroy(manager_);
    if (seat_)
        wl_seat_destroy(seat_);
}

bool WlrootsBinding::watching(std::string& error) const {
    if (managerFinished_)
        error = "the compositor stopped reporting its windows";
    return !managerFinished_;
}

bool WlrootsBinding::activate(Handle handle) {
    const auto found = handles_.find(handle);
    if (!seat_ || found == handles_.end())
        return false;
    // libwayland sends from any thread; the reader thread only reads.
    zwlr_foreign_toplevel_handle_v1_activate(found->second, seat_);
    wl_display_flush(connection_.display());
    return true;
}

void WlrootsBinding::forget(zwlr_foreign_toplevel_handle_v1* handle) {
    const std::uint32_t id = idOf(handle);
    tracker_.closed(id);
    handles_.erase(id);
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
}

bool isOffered(const WaylandConnection& connection) {
    return connection.find(zwlr_foreign_toplevel_manager_v1_interface.name) != nullptr;
}

std::unique_ptr<ToplevelBinding> bind(WaylandConnection& connection, ToplevelBinding::Report report,
                                      std::string& error) {
    const WaylandConnection::Global* manager =
        connection.find(zwlr_foreign_toplevel_manager_v1_interface.name);
    if (!manager) {
        error = std::string("the compositor does not offer ") + wlrootsToplevels.name;
        return nullptr;
    }
    auto binding = std::make_unique<WlrootsBinding>(connection, std::move(report));
    binding->bind(*manager);
    return binding;
}

} // namespace

const ToplevelProtocol wlrootsToplevels{"wlr-foreign-toplevel-management (zwlr_foreign_toplevel_manager_v1)",
                                        isOffered, bind};

} // namespace kestrelbay
