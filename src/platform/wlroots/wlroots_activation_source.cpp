#include "wlroots_activation_source.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>

namespace kestrelbay {
namespace {

// Versions 1–3 carry everything read here; later ones add events we do not need.
constexpr std::uint32_t maxManagerVersion = 3;

std::uint32_t idOf(zwlr_foreign_toplevel_handle_v1* handle) {
    return wl_proxy_get_id(reinterpret_cast<wl_proxy*>(handle));
}

} // namespace

struct WlrootsActivationSource::Callbacks {
    static WlrootsActivationSource& self(void* data) { return *static_cast<WlrootsActivationSource*>(data); }

    static void toplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                         zwlr_foreign_toplevel_handle_v1* handle) {
        WlrootsActivationSource& source = self(data);
        source.handles_.insert_or_assign(idOf(handle), handle);
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handleListener, data);
        source.tracker_.created(idOf(handle));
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
        self(data).tracker_.activated(idOf(handle),
                                      arrayHolds(states, ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED));
    }
    static void done(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
        self(data).tracker_.done(idOf(handle));
    }
    static void closed(void* data, zwlr_foreign_toplevel_handle_v1* handle) { self(data).forget(handle); }
    static void parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

    static constexpr zwlr_foreign_toplevel_manager_v1_listener managerListener{toplevel, finished};
    static constexpr zwlr_foreign_toplevel_handle_v1_listener handleListener{
        title, appId, outputEnter, outputLeave, state, done, closed, parent, nullptr};
};

bool WlrootsActivationSource::isOffered(const WaylandConnection& connection) {
    return connection.find(zwlr_foreign_toplevel_manager_v1_interface.name) != nullptr;
}

std::unique_ptr<WlrootsActivationSource> WlrootsActivationSource::connect(const char* displayName,
                                                                          SocketPoller& poller,
                                                                          std::ostream& warnings,
                                                                          std::string& error) {
    std::unique_ptr<WaylandConnection> connection = WaylandConnection::connect(displayName, error);
    return connection ? start(std::move(connection), poller, warnings, error) : nullptr;
}

std::unique_ptr<WlrootsActivationSource>
WlrootsActivationSource::start(std::unique_ptr<WaylandConnection> connection, SocketPoller& poller,
                               std::ostream& /*warnings*/, std::string& error) {
    const WaylandConnection::Global* manager =
        connection->find(zwlr_foreign_toplevel_manager_v1_interface.name);
    if (!manager) {
        error = std::string("the compositor does not offer ") + protocol;
        return nullptr;
    }
    const std::uint32_t version = std::min(manager->version, maxManagerVersion);
    std::unique_ptr<WlrootsActivationSource> source(
        new WlrootsActivationSource(std::move(connection), poller));
    source->manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(
        source->connection_->bind(*manager, &zwlr_foreign_toplevel_manager_v1_interface, version));
    zwlr_foreign_toplevel_manager_v1_add_listener(source->manager_, &Callbacks::managerListener,
                                                  source.get());
    // The compositor describes every open toplevel right after the bind; the
    // roundtrip takes all of it in, so the window in front is known.
    if (!source->connection_->roundtrip(error) || !source->watching(error))
        return nullptr;
    source->setBaseline(source->tracker_.startupComplete());
    return source;
}

WlrootsActivationSource::WlrootsActivationSource(std::unique_ptr<WaylandConnection> connection,
                                                 SocketPoller& poller)
    : SocketActivationSource(poller, "the Wayland compositor"), connection_(std::move(connection)),
      tracker_([this](const std::string& appId) { return names_(appId); },
               [this](const RunningApplication& identity) { publish(identity); }) {}

WlrootsActivationSource::~WlrootsActivationSource() {
    for (const auto& [id, handle] : handles_)
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
    if (manager_)
        zwlr_foreign_toplevel_manager_v1_destroy(manager_);
}

int WlrootsActivationSource::fileDescriptor() const {
    return connection_->fileDescriptor();
}

bool WlrootsActivationSource::handleQueued(std::string& error) {
    return connection_->dispatchQueued(error) && watching(error);
}

bool WlrootsActivationSource::watching(std::string& error) const {
    if (managerFinished_)
        error = "the compositor stopped reporting its windows";
    return !managerFinished_;
}

void WlrootsActivationSource::forget(zwlr_foreign_toplevel_handle_v1* handle) {
    const std::uint32_t id = idOf(handle);
    tracker_.closed(id);
    handles_.erase(id);
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
}

} // namespace kestrelbay
