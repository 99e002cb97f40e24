/*
 * Turns the Wayland events of two protocols, one listing the windows and one giving their state,
 * into application activations. start() binds the globals, waits for the first states and sets the
 * baseline; after that handleQueued() dispatches events, which pass through the static callbacks
 * into the tracker and out through publish(). Two maps tie the ext and cosmic handles of a window
 * together, and the tracker knows a window by its ext id alone. Requests to raise an own window
 * use the same connection and are tried again after each successful dispatch.
 */
#include "cosmic_activation_source.h"

#include "cosmic-toplevel-info-interop-v1-client-protocol.h"
#include "cosmic-toplevel-management-interop-v1-client-protocol.h"
#include "ext-foreign-toplevel-list-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>

namespace kestrelbay {
namespace {

// The cosmic handle comes from the ext handle since version 2; version 3
// only adds events we do not need.
constexpr std::uint32_t minInfoVersion = 2;
// The bind takes the smaller of this and the offered version: an offer of 2 binds 2, an offer of 4
// binds 3.
constexpr std::uint32_t maxInfoVersion = 3;
// activate and the capabilities event are there from version 1.
constexpr std::uint32_t managerVersion = 1;
// cosmic-comp sends the states of all windows within a frame or two of the
// request; a compositor that sends nothing in this time is not answering.
constexpr std::chrono::seconds startupTimeout{5};

// The protocol object id of a proxy, used as key in both maps. An id can be used again once its
// object is gone, so entries must go when their handle does.
template <typename Proxy> std::uint32_t idOf(Proxy* proxy) {
    return wl_proxy_get_id(reinterpret_cast<wl_proxy*>(proxy));
}

} // namespace

// Nested in the source so that the static functions libwayland calls can reach its private
// members. The data pointer is the source itself, given with each add_listener, so the source must
// stay at one address while its proxies live.
struct CosmicActivationSource::Callbacks {
    static CosmicActivationSource& self(void* data) { return *static_cast<CosmicActivationSource*>(data); }

    // ext_foreign_toplevel_list_v1
    static void toplevel(void* data, ext_foreign_toplevel_list_v1*, ext_foreign_toplevel_handle_v1* handle) {
        self(data).add(handle);
    }
    static void listFinished(void* data, ext_foreign_toplevel_list_v1*) { self(data).finished_ = true; }

    // ext_foreign_toplevel_handle_v1
    static void closed(void* data, ext_foreign_toplevel_handle_v1* handle) { self(data).forget(handle); }
    static void done(void* data, ext_foreign_toplevel_handle_v1* handle) {
        self(data).tracker_.done(idOf(handle));
    }
    static void title(void* data, ext_foreign_toplevel_handle_v1* handle, const char* text) {
        // A null string becomes an empty one, since the tracker takes a string_view, which must
        // not be built from null.
        self(data).tracker_.title(idOf(handle), text ? text : "");
    }
    static void appId(void* data, ext_foreign_toplevel_handle_v1* handle, const char* text) {
        self(data).tracker_.appId(idOf(handle), text ? text : "");
    }
    // Unused, but the slot must be filled: libwayland aborts when an event arrives whose listener
    // entry is null.
    static void identifier(void*, ext_foreign_toplevel_handle_v1*, const char*) {}

    // zcosmic_toplevel_info_v1
    static void cosmicToplevel(void*, zcosmic_toplevel_info_v1*, zcosmic_toplevel_handle_v1* handle) {
        // Only sent to version 1 clients; a handle we did not ask for is given back.
        zcosmic_toplevel_handle_v1_destroy(handle);
    }
    static void infoFinished(void* data, zcosmic_toplevel_info_v1*) { self(data).finished_ = true; }
    static void batchDone(void* data, zcosmic_toplevel_info_v1*) {
        // A batch that closed before any state came may be one the
        // compositor began before we asked: it says nothing of our windows.
        self(data).batchEnded_ = self(data).batchEnded_ || self(data).stateSeen_;
        // Passed on even when batchEnded_ stays false, so changes still waiting in the tracker
        // take effect with each batch.
        self(data).tracker_.batchDone();
    }

    // zcosmic_toplevel_handle_v1: only the state is read; the title and app id
    // of version 1 handles come from the ext handle instead.
    static void state(void* data, zcosmic_toplevel_handle_v1* handle, wl_array* states) {
        CosmicActivationSource& source = self(data);
        // Set before the lookup, so a state for a handle missing from extIdOf_ still lets the next
        // batch end the startup wait.
        source.stateSeen_ = true;
        const auto ext = source.extIdOf_.find(idOf(handle));
        if (ext == source.extIdOf_.end())
            return;
        // The array lists only the states that hold, so a missing entry means false. With both
        // activated and minimised present, the tracker counts the window as not active.
        source.tracker_.state(ext->second, arrayHolds(states, ZCOSMIC_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED),
                              arrayHolds(states, ZCOSMIC_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED));
    }
    static void ignore(void*, zcosmic_toplevel_handle_v1*) {}
    static void ignoreText(void*, zcosmic_toplevel_handle_v1*, const char*) {}
    static void ignoreOutput(void*, zcosmic_toplevel_handle_v1*, wl_output*) {}
    static void ignoreObject(void*, zcosmic_toplevel_handle_v1*, void*) {}
    static void ignoreGeometry(void*, zcosmic_toplevel_handle_v1*, wl_output*, std::int32_t, std::int32_t,
                               std::int32_t, std::int32_t) {}

    // zcosmic_toplevel_manager_v1: sent after the bind, and again when they change.
    static void capabilities(void* data, zcosmic_toplevel_manager_v1*, wl_array* capabilities) {
        // Each event replaces the earlier answer, so a later list without activate makes
        // ownWindowRaiser() return null again.
        self(data).canActivate_ = arrayHolds(capabilities, ZCOSMIC_TOPLEVEL_MANAGER_V1_CAPABILITY_ACTIVATE);
    }

    // libwayland keeps the pointer to a listener and does not copy it, hence the static storage.
    // The entries are matched by position, so their order must follow the generated struct.
    static constexpr ext_foreign_toplevel_list_v1_listener listListener{toplevel, listFinished};
    static constexpr ext_foreign_toplevel_handle_v1_listener extHandleListener{closed, done, title, appId,
                                                                               identifier};
    static constexpr zcosmic_toplevel_info_v1_listener infoListener{cosmicToplevel, infoFinished, batchDone};
    // Twelve entries in event order; state is the ninth and the only one read.
    static constexpr zcosmic_toplevel_handle_v1_listener cosmicHandleListener{
        ignore,       ignore,       ignoreText, ignoreText,     ignoreOutput, ignoreOutput,
        ignoreObject, ignoreObject, state,      ignoreGeometry, ignoreObject, ignoreObject};
    static constexpr zcosmic_toplevel_manager_v1_listener managerListener{capabilities};
};

// Looks at presence only; start() is what turns down an info global that is too old.
bool CosmicActivationSource::isOffered(const WaylandConnection& connection) {
    return connection.find(ext_foreign_toplevel_list_v1_interface.name) &&
           connection.find(zcosmic_toplevel_info_v1_interface.name);
}

std::unique_ptr<CosmicActivationSource>
CosmicActivationSource::connect(const char* displayName, SocketPoller& poller, std::string& error) {
    std::unique_ptr<WaylandConnection> connection = WaylandConnection::connect(displayName, error);
    return connection ? start(std::move(connection), poller, error) : nullptr;
}

std::unique_ptr<CosmicActivationSource>
CosmicActivationSource::start(std::unique_ptr<WaylandConnection> connection, SocketPoller& poller,
                              std::string& error) {
    // Both pointers are used again after the connection is moved into the source: moving the
    // unique_ptr leaves the connection object where it is.
    const WaylandConnection::Global* list = connection->find(ext_foreign_toplevel_list_v1_interface.name);
    const WaylandConnection::Global* info = connection->find(zcosmic_toplevel_info_v1_interface.name);
    if (!list || !info) {
        error = std::string("the compositor does not offer ") + protocol;
        return nullptr;
    }
    if (info->version < minInfoVersion) {
        error = "the compositor offers zcosmic_toplevel_info_v1 version " + std::to_string(info->version) +
                " only; version 2 or later is needed";
        return nullptr;
    }
    // The constructor is private, so make_unique cannot be used. From here an early return runs
    // the destructor, which copes with proxies not yet bound.
    std::unique_ptr<CosmicActivationSource> source(new CosmicActivationSource(std::move(connection), poller));
    WaylandConnection& wayland = *source->connection_;
    // The info first: each toplevel the list reports asks it for its state.
    source->info_ = static_cast<zcosmic_toplevel_info_v1*>(
        wayland.bind(*info, &zcosmic_toplevel_info_v1_interface, std::min(info->version, maxInfoVersion)));
    zcosmic_toplevel_info_v1_add_listener(source->info_, &Callbacks::infoListener, source.get());
    source->list_ = static_cast<ext_foreign_toplevel_list_v1*>(
        wayland.bind(*list, &ext_foreign_toplevel_list_v1_interface, 1));
    ext_foreign_toplevel_list_v1_add_listener(source->list_, &Callbacks::listListener, source.get());
    // What brings our own windows forward, when offered; its capabilities
    // come with the first roundtrip. The seat's events are none of our business.
    if (const WaylandConnection::Global* manager = wayland.find(zcosmic_toplevel_manager_v1_interface.name)) {
        source->manager_ = static_cast<zcosmic_toplevel_manager_v1*>(
            wayland.bind(*manager, &zcosmic_toplevel_manager_v1_interface, managerVersion));
        zcosmic_toplevel_manager_v1_add_listener(source->manager_, &Callbacks::managerListener, source.get());
    }
    if (const WaylandConnection::Global* seat = wayland.find(wl_seat_interface.name))
        source->seat_ = static_cast<wl_seat*>(wayland.bind(*seat, &wl_seat_interface, 1));
    // The list describes every open toplevel right after the bind; the states
    // follow once the compositor has the requests for them.
    if (!wayland.roundtrip(error) || !source->watching(error))
        return nullptr;
    // With no window open nothing awaits a state, so this holds at once. Otherwise either the last
    // awaited state or the end of a batch that followed a state is enough.
    const auto settled = [&source] { return source->batchEnded_ || source->tracker_.statesKnown(); };
    if (!wayland.dispatchUntil(settled, startupTimeout, error) || !source->watching(error)) {
        error = "the compositor did not report the state of its windows: " + error;
        return nullptr;
    }
    // The window in front at startup becomes the starting point through setBaseline() and is not
    // published from here.
    source->setBaseline(source->tracker_.startupComplete());
    return source;
}

// The tracker's callbacks capture this, so the object must not move. names_ is declared before
// tracker_ and so outlives it.
CosmicActivationSource::CosmicActivationSource(std::unique_ptr<WaylandConnection> connection,
                                               SocketPoller& poller)
    : SocketActivationSource(poller, "the Wayland compositor"), connection_(std::move(connection)),
      tracker_([this](const std::string& appId) { return names_(appId); },
               [this](const RunningApplication& identity, const std::optional<std::string>& title) {
                   publish(identity, title);
               }) {}

// The proxies are destroyed in the body, while connection_ is still alive; members are only torn
// down afterwards.
CosmicActivationSource::~CosmicActivationSource() {
    if (manager_)
        zcosmic_toplevel_manager_v1_destroy(manager_);
    if (seat_)
        wl_seat_destroy(seat_);
    // The extension's handles go before the handles they extend.
    for (const auto& [id, handles] : handles_)
        zcosmic_toplevel_handle_v1_destroy(handles.cosmic);
    for (const auto& [id, handles] : handles_)
        ext_foreign_toplevel_handle_v1_destroy(handles.ext);
    if (info_)
        zcosmic_toplevel_info_v1_destroy(info_);
    if (list_)
        ext_foreign_toplevel_list_v1_destroy(list_);
}

int CosmicActivationSource::fileDescriptor() const {
    return connection_->fileDescriptor();
}

// Events go first, because they may have just listed the window a raise waits for, or shown it
// active. When the connection fails or the reports have ended, pending raises are not advanced
// here.
bool CosmicActivationSource::handleQueued(std::string& error) {
    if (!connection_->dispatchQueued(error) || !watching(error))
        return false;
    raisePending();
    return true;
}

// Worked out anew on each call, since canActivate_ follows the compositor's events.
OwnWindowRaiser* CosmicActivationSource::ownWindowRaiser() {
    return manager_ && canActivate_ && seat_ ? this : nullptr;
}

// Tries at once instead of waiting for the next event; handleQueued() goes on with whatever is
// still pending.
void CosmicActivationSource::bringForward(const OwnWindow& window, Done done) {
    raise_.start(window, std::move(done));
    raisePending();
}

// activate() hands back an ext id, the same key that isActive() takes to tell whether that window
// has come to the front.
void CosmicActivationSource::raisePending() {
    raise_.advance([this](const OwnWindow& window) { return activate(window); },
                   [this](std::uint32_t handle) { return tracker_.isActive(handle); });
}

// Checks the raiser again, because the capability may have gone since the caller obtained it. A
// window the tracker cannot find gives nothing, and no request is sent.
std::optional<std::uint32_t> CosmicActivationSource::activate(const OwnWindow& window) {
    if (!ownWindowRaiser())
        return std::nullopt;
    const std::optional<std::uint32_t> id = tracker_.findOwn(window);
    const auto found = id ? handles_.find(*id) : handles_.end();
    if (found == handles_.end())
        return std::nullopt;
    zcosmic_toplevel_manager_v1_activate(manager_, found->second.cosmic, seat_);
    // The request only sits in libwayland's buffer until it is flushed.
    wl_display_flush(connection_->display());
    return id;
}

// Either protocol's finished event ends the watch for good, as finished_ is not reset. error is
// left untouched while the reports go on.
bool CosmicActivationSource::watching(std::string& error) const {
    if (finished_)
        error = "the compositor stopped reporting its windows";
    return !finished_;
}

// The listeners are attached before control returns to the dispatcher, so no event of either
// handle is missed. info_ must already be bound, which is why start() binds it before the list.
void CosmicActivationSource::add(ext_foreign_toplevel_handle_v1* handle) {
    ext_foreign_toplevel_handle_v1_add_listener(handle, &Callbacks::extHandleListener, this);
    zcosmic_toplevel_handle_v1* cosmic = zcosmic_toplevel_info_v1_get_cosmic_toplevel(info_, handle);
    zcosmic_toplevel_handle_v1_add_listener(cosmic, &Callbacks::cosmicHandleListener, this);
    // For ext id 7 and cosmic id 12, handles_ gets key 7 and extIdOf_ maps 12 to 7, so a state
    // sent to 12 reaches the tracker as window 7. Assigning replaces an entry left under a reused
    // id.
    handles_.insert_or_assign(idOf(handle), Handles{handle, cosmic});
    extIdOf_.insert_or_assign(idOf(cosmic), idOf(handle));
    tracker_.created(idOf(handle));
}

// The ids are read while the proxies still exist, and the cosmic handle is destroyed before the
// ext handle it extends. The ext handle is destroyed even when the map has no entry for it.
void CosmicActivationSource::forget(ext_foreign_toplevel_handle_v1* handle) {
    const std::uint32_t id = idOf(handle);
    tracker_.closed(id);
    if (const auto found = handles_.find(id); found != handles_.end()) {
        extIdOf_.erase(idOf(found->second.cosmic));
        zcosmic_toplevel_handle_v1_destroy(found->second.cosmic);
        handles_.erase(found);
    }
    ext_foreign_toplevel_handle_v1_destroy(handle);
}

} // namespace kestrelbay
