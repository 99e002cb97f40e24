#include "toplevel_connection.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

namespace kestrelbay {
namespace {

// Versions 1–3 carry everything read here; later ones add events we do not need.
constexpr std::uint32_t maxManagerVersion = 3;

std::string displayLabel(const std::optional<std::string>& displayName) {
    const char* name = displayName ? displayName->c_str() : std::getenv("WAYLAND_DISPLAY");
    return name && *name ? std::string("\"") + name + "\"" : std::string("(WAYLAND_DISPLAY is not set)");
}

std::uint32_t idOf(zwlr_foreign_toplevel_handle_v1* handle) {
    return wl_proxy_get_id(reinterpret_cast<wl_proxy*>(handle));
}

} // namespace

struct ToplevelConnection::Callbacks {
    static ToplevelConnection& self(void* data) { return *static_cast<ToplevelConnection*>(data); }

    static void global(void* data, wl_registry*, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
        if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0 &&
            !self(data).managerName_) {
            self(data).managerName_ = name;
            self(data).managerVersion_ = version;
        }
    }
    static void globalRemove(void* data, wl_registry*, std::uint32_t name) {
        if (name == self(data).managerName_)
            self(data).managerFinished_ = true;
    }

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
        // An array of uint32; a trailing partial item from a broken compositor is ignored.
        bool activated = false;
        bool minimized = false;
        const std::size_t count = states ? states->size / sizeof(std::uint32_t) : 0;
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t value = 0;
            std::memcpy(&value, static_cast<const char*>(states->data) + i * sizeof value, sizeof value);
            activated = activated || value == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
            minimized = minimized || value == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED;
        }
        self(data).tracker_.state(idOf(handle), activated, minimized);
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
        self(data).burstOver_ = true;
        self(data).startFrom_(self(data).tracker_.startupComplete());
    }

    static constexpr wl_callback_listener burstListener{burstOver};
    static constexpr wl_registry_listener registryListener{global, globalRemove};
    static constexpr zwlr_foreign_toplevel_manager_v1_listener managerListener{toplevel, finished};
    static constexpr zwlr_foreign_toplevel_handle_v1_listener handleListener{
        title, appId, outputEnter, outputLeave, state, done, closed, parent, nullptr};
};

std::unique_ptr<ToplevelConnection> ToplevelConnection::open(const std::optional<std::string>& displayName,
                                                             int wakeFd, ForeignToplevelTracker::Namer namer,
                                                             ForeignToplevelTracker::Deliver deliver,
                                                             StartFrom startFrom, std::string& error) {
    wl_display* display = wl_display_connect(displayName ? displayName->c_str() : nullptr);
    if (!display) {
        error = "cannot connect to the Wayland display " + displayLabel(displayName) + ": " +
                std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<ToplevelConnection> connection(
        new ToplevelConnection(display, std::move(namer), std::move(deliver)));
    connection->startFrom_ = std::move(startFrom);
    connection->registry_ = wl_display_get_registry(display);
    wl_registry_add_listener(connection->registry_, &Callbacks::registryListener, connection.get());
    if (!connection->roundtrip(error))
        return nullptr;
    if (!connection->managerName_) {
        error = "the compositor does not offer wlr-foreign-toplevel-management "
                "(zwlr_foreign_toplevel_manager_v1)";
        return nullptr;
    }
    const std::uint32_t version = std::min(connection->managerVersion_, maxManagerVersion);
    connection->manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(
        wl_registry_bind(connection->registry_, connection->managerName_,
                         &zwlr_foreign_toplevel_manager_v1_interface, version));
    zwlr_foreign_toplevel_manager_v1_add_listener(connection->manager_, &Callbacks::managerListener,
                                                  connection.get());
    // The compositor describes every open toplevel right after the bind; all
    // of it comes before the sync's answer, so the window in front is known then.
    wl_callback_add_listener(wl_display_sync(display), &Callbacks::burstListener, connection.get());
    while (!connection->burstOver_)
        if (!connection->settled(wl_display_dispatch(display), error))
            return nullptr;
    try {
        connection->reader_ = std::make_unique<WaylandReader>(display, wakeFd);
    } catch (const std::system_error& failure) {
        error = failure.what();
        return nullptr;
    }
    return connection;
}

ToplevelConnection::ToplevelConnection(wl_display* display, ForeignToplevelTracker::Namer namer,
                                       ForeignToplevelTracker::Deliver deliver)
    : display_(display), tracker_(std::move(namer), std::move(deliver)) {}

ToplevelConnection::~ToplevelConnection() {
    // The reader must be gone before the display it reads.
    reader_.reset();
    for (const auto& [id, handle] : handles_)
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
    if (manager_)
        zwlr_foreign_toplevel_manager_v1_destroy(manager_);
    if (registry_)
        wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

bool ToplevelConnection::dispatch(std::string& error) {
    if (!settled(wl_display_dispatch_pending(display_), error))
        return false;
    // Requests we made (destroying closed handles) must leave now.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
        error = connectionError();
        return false;
    }
    if (reader_->ended()) {
        // Whatever it read before it ended is handled above.
        error = wl_display_get_error(display_) ? connectionError() : "the connection cannot be read";
        return false;
    }
    return true;
}

bool ToplevelConnection::roundtrip(std::string& error) {
    return settled(wl_display_roundtrip(display_), error);
}

// Whether the connection is still of use after a libwayland call that returned result.
bool ToplevelConnection::settled(int result, std::string& error) const {
    if (result < 0)
        error = connectionError();
    else if (managerFinished_)
        error = "the compositor stopped reporting its windows";
    else
        return true;
    return false;
}

// Why libwayland gave up on the connection.
std::string ToplevelConnection::connectionError() const {
    const int code = wl_display_get_error(display_);
    if (code == EPROTO) {
        const wl_interface* interface = nullptr;
        std::uint32_t objectId = 0;
        const std::uint32_t protocolCode = wl_display_get_protocol_error(display_, &interface, &objectId);
        return "the compositor reported a protocol error (" +
               std::string(interface ? interface->name : "unknown interface") + " " +
               std::to_string(protocolCode) + ")";
    }
    return "the compositor closed the connection (" + std::string(std::strerror(code ? code : EPIPE)) + ")";
}

void ToplevelConnection::forget(zwlr_foreign_toplevel_handle_v1* handle) {
    const std::uint32_t id = idOf(handle);
    tracker_.closed(id);
    handles_.erase(id);
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
}

} // namespace kestrelbay
