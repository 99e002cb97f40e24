#include "toplevel_connection.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace kestrelbay {
namespace {

// Versions 1–3 carry everything read here; later ones add events we do not need.
constexpr std::uint32_t maxManagerVersion = 3;

std::uint32_t idOf(zwlr_foreign_toplevel_handle_v1* handle) {
    return wl_proxy_get_id(reinterpret_cast<wl_proxy*>(handle));
}

} // namespace

struct ToplevelConnection::Callbacks {
    static ToplevelConnection& self(void* data) { return *static_cast<ToplevelConnection*>(data); }

    static void toplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                         zwlr_foreign_toplevel_handle_v1* handle) {
        ToplevelConnection& connection = self(data);
        connection.handles_.insert_or_assign(idOf(handle), handle);
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handleListener, data);
        connection.tracker_.created(idOf(handle));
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

std::unique_ptr<ToplevelConnection> ToplevelConnection::open(std::unique_ptr<WaylandConnection> connection,
                                                             int wakeFd, ForeignToplevelTracker::Namer namer,
                                                             ForeignToplevelTracker::Deliver deliver,
                                                             StartFrom startFrom, std::string& error) {
    const WaylandConnection::Global* manager =
        connection->find(zwlr_foreign_toplevel_manager_v1_interface.name);
    if (!manager) {
        error = "the compositor does not offer wlr-foreign-toplevel-management "
                "(zwlr_foreign_toplevel_manager_v1)";
        return nullptr;
    }
    const std::uint32_t version = std::min(manager->version, maxManagerVersion);
    std::unique_ptr<ToplevelConnection> self(
        new ToplevelConnection(std::move(connection), std::move(namer), std::move(deliver)));
    self->startFrom_ = std::move(startFrom);
    WaylandConnection& wayland = *self->connection_;
    self->manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(
        wayland.bind(*manager, &zwlr_foreign_toplevel_manager_v1_interface, version));
    zwlr_foreign_toplevel_manager_v1_add_listener(self->manager_, &Callbacks::managerListener, self.get());
    // The compositor describes every open toplevel right after the bind; all
    // of it comes before the sync's answer, so the window in front is known
    // then. The roundtrip's own sync is answered after that one.
    wl_callback_add_listener(wl_display_sync(wayland.display()), &Callbacks::burstListener, self.get());
    // Bound before the reader starts; its events are none of our business.
    if (const WaylandConnection::Global* seat = wayland.find(wl_seat_interface.name))
        self->seat_ = static_cast<wl_seat*>(wayland.bind(*seat, &wl_seat_interface, 1));
    if (!wayland.roundtrip(error) || !self->watching(error))
        return nullptr;
    try {
        self->reader_ = std::make_unique<WaylandReader>(wayland.display(), wakeFd);
    } catch (const std::system_error& failure) {
        error = failure.what();
        return nullptr;
    }
    return self;
}

ToplevelConnection::ToplevelConnection(std::unique_ptr<WaylandConnection> connection,
                                       ForeignToplevelTracker::Namer namer,
                                       ForeignToplevelTracker::Deliver deliver)
    : connection_(std::move(connection)), tracker_(std::move(namer), std::move(deliver)) {}

ToplevelConnection::~ToplevelConnection() {
    // The reader must be gone before the display it reads.
    reader_.reset();
    for (const auto& [id, handle] : handles_)
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
    if (manager_)
        zwlr_foreign_toplevel_manager_v1_destroy(manager_);
    if (seat_)
        wl_seat_destroy(seat_);
}

std::optional<std::uint32_t> ToplevelConnection::activate(const OwnWindow& window) {
    if (!seat_)
        return std::nullopt;
    const std::optional<std::uint32_t> id = tracker_.findOwn(window);
    const auto handle = id ? handles_.find(*id) : handles_.end();
    if (handle == handles_.end())
        return std::nullopt;
    // libwayland sends from any thread; the reader thread only reads.
    zwlr_foreign_toplevel_handle_v1_activate(handle->second, seat_);
    wl_display_flush(connection_->display());
    return id;
}

bool ToplevelConnection::dispatch(std::string& error) {
    if (!connection_->dispatchRead(error) || !watching(error))
        return false;
    if (reader_->ended()) {
        // Whatever it read before it ended is handled above.
        error = connection_->failed() ? connection_->failure() : "the connection cannot be read";
        return false;
    }
    return true;
}

bool ToplevelConnection::watching(std::string& error) const {
    if (managerFinished_)
        error = "the compositor stopped reporting its windows";
    return !managerFinished_;
}

void ToplevelConnection::forget(zwlr_foreign_toplevel_handle_v1* handle) {
    const std::uint32_t id = idOf(handle);
    tracker_.closed(id);
    handles_.erase(id);
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
}

} // namespace kestrelbay
