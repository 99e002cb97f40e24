#include "wlroots_activation_source.h"

#include "platform/desktop/app_id_naming.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kestrelbay {
namespace {

// Versions 1–3 carry everything read here; later ones add events we do not need.
constexpr std::uint32_t maxManagerVersion = 3;
// App ids are chosen by clients; the cache of their names must not grow without bound.
constexpr std::size_t maxCachedIdentities = 1024;

std::string displayLabel(const char* displayName) {
    const char* name = displayName ? displayName : std::getenv("WAYLAND_DISPLAY");
    return name && *name ? std::string("\"") + name + "\"" : std::string("(WAYLAND_DISPLAY is not set)");
}

std::uint32_t idOf(zwlr_foreign_toplevel_handle_v1* handle) {
    return wl_proxy_get_id(reinterpret_cast<wl_proxy*>(handle));
}

} // namespace

struct WlrootsActivationSource::Callbacks {
    static WlrootsActivationSource& self(void* data) { return *static_cast<WlrootsActivationSource*>(data); }

    static void global(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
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

    static void toplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
        WlrootsActivationSource& source = self(data);
        source.handles_.insert_or_assign(idOf(handle), handle);
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handleListener, data);
        source.tracker_.created(idOf(handle));
    }
    static void finished(void* data, zwlr_foreign_toplevel_manager_v1*) { self(data).managerFinished_ = true; }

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
        const std::size_t count = states ? states->size / sizeof(std::uint32_t) : 0;
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t value = 0;
            std::memcpy(&value, static_cast<const char*>(states->data) + i * sizeof value, sizeof value);
            activated = activated || value == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
        }
        self(data).tracker_.activated(idOf(handle), activated);
    }
    static void done(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
        self(data).tracker_.done(idOf(handle));
    }
    static void closed(void* data, zwlr_foreign_toplevel_handle_v1* handle) { self(data).forget(handle); }
    static void parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

    static constexpr wl_registry_listener registryListener{global, globalRemove};
    static constexpr zwlr_foreign_toplevel_manager_v1_listener managerListener{toplevel, finished};
    static constexpr zwlr_foreign_toplevel_handle_v1_listener handleListener{
        title, appId, outputEnter, outputLeave, state, done, closed, parent, nullptr};
};

std::unique_ptr<WlrootsActivationSource> WlrootsActivationSource::connect(const char* displayName,
                                                                         SocketPoller& poller,
                                                                         std::ostream& /*warnings*/,
                                                                         std::string& error) {
    wl_display* display = wl_display_connect(displayName);
    if (!display) {
        error = "cannot connect to the Wayland display " + displayLabel(displayName) + ": " + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<WlrootsActivationSource> source(new WlrootsActivationSource(display, poller));
    source->registry_ = wl_display_get_registry(display);
    wl_registry_add_listener(source->registry_, &Callbacks::registryListener, source.get());
    if (!source->roundtrip(error))
        return nullptr;
    if (!source->managerName_) {
        error = "the compositor does not offer wlr-foreign-toplevel-management "
                "(zwlr_foreign_toplevel_manager_v1)";
        return nullptr;
    }
    const std::uint32_t version = std::min(source->managerVersion_, maxManagerVersion);
    source->manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
        source->registry_, source->managerName_, &zwlr_foreign_toplevel_manager_v1_interface, version));
    zwlr_foreign_toplevel_manager_v1_add_listener(source->manager_, &Callbacks::managerListener, source.get());
    // The compositor describes every open toplevel right after the bind; the
    // roundtrip takes all of it in, so the window in front is known.
    if (!source->roundtrip(error))
        return nullptr;
    source->setBaseline(source->tracker_.startupComplete());
    return source;
}

WlrootsActivationSource::WlrootsActivationSource(wl_display* display, SocketPoller& poller)
    : SocketActivationSource(poller, "the Wayland compositor"), display_(display),
      tracker_([this](const std::string& appId) { return name(appId); },
               [this](const RunningApplication& identity, const std::optional<std::string>& title) {
                   // The protocol carries no process: none is shown.
                   publish(identity, title);
               }) {}

WlrootsActivationSource::~WlrootsActivationSource() {
    for (const auto& [id, handle] : handles_)
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
    if (manager_)
        zwlr_foreign_toplevel_manager_v1_destroy(manager_);
    if (registry_)
        wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

int WlrootsActivationSource::fileDescriptor() const { return wl_display_get_fd(display_); }

bool WlrootsActivationSource::handleQueued(std::string& error) {
    // libwayland's reading protocol: take what is queued, then read what the
    // socket holds without blocking (the event loop woke us because it is
    // readable, or nothing is there), then hand those events over too.
    while (wl_display_prepare_read(display_) != 0)
        if (wl_display_dispatch_pending(display_) < 0) {
            error = connectionError();
            return false;
        }
    // Requests we made (destroying closed handles) must leave before we sleep.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display_);
        error = connectionError();
        return false;
    }
    pollfd readable{wl_display_get_fd(display_), POLLIN, 0};
    if (poll(&readable, 1, 0) > 0) {
        if (wl_display_read_events(display_) < 0) {
            error = connectionError();
            return false;
        }
    } else {
        wl_display_cancel_read(display_);
    }
    return settled(wl_display_dispatch_pending(display_), error);
}

bool WlrootsActivationSource::roundtrip(std::string& error) { return settled(wl_display_roundtrip(display_), error); }

// Whether the connection is still of use after a libwayland call that returned result.
bool WlrootsActivationSource::settled(int result, std::string& error) const {
    if (result < 0)
        error = connectionError();
    else if (managerFinished_)
        error = "the compositor stopped reporting its windows";
    else
        return true;
    return false;
}

// Why libwayland gave up on the connection.
std::string WlrootsActivationSource::connectionError() const {
    const int code = wl_display_get_error(display_);
    if (code == EPROTO) {
        const wl_interface* interface = nullptr;
        std::uint32_t objectId = 0;
        const std::uint32_t protocolCode = wl_display_get_protocol_error(display_, &interface, &objectId);
        return "the compositor reported a protocol error (" +
               std::string(interface ? interface->name : "unknown interface") + " " + std::to_string(protocolCode) +
               ")";
    }
    return "the compositor closed the connection (" + std::string(std::strerror(code ? code : EPIPE)) + ")";
}

void WlrootsActivationSource::forget(zwlr_foreign_toplevel_handle_v1* handle) {
    const std::uint32_t id = idOf(handle);
    tracker_.closed(id);
    handles_.erase(id);
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
}

RunningApplication WlrootsActivationSource::name(const std::string& appId) {
    if (entries_.generation() != entriesGeneration_ || identities_.size() >= maxCachedIdentities) {
        // Installed entries changed: names resolved before may now be different.
        identities_.clear();
        entriesGeneration_ = entries_.generation();
    }
    if (const auto cached = identities_.find(appId); cached != identities_.end())
        return cached->second;
    RunningApplication identity = identityForAppId(entries_, appId);
    identities_.emplace(appId, identity);
    return identity;
}

} // namespace kestrelbay
