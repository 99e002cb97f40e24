#include "wayland_connection.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kestrelbay {
namespace {

std::string displayLabel(const char* displayName) {
    const char* name = displayName ? displayName : std::getenv("WAYLAND_DISPLAY");
    return name && *name ? std::string("\"") + name + "\"" : std::string("(WAYLAND_DISPLAY is not set)");
}

} // namespace

struct WaylandConnection::Callbacks {
    static WaylandConnection& self(void* data) { return *static_cast<WaylandConnection*>(data); }

    static void global(void* data, wl_registry*, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
        self(data).globals_.push_back(Global{name, interface ? interface : "", version});
    }
    static void globalRemove(void* data, wl_registry*, std::uint32_t name) {
        WaylandConnection& connection = self(data);
        const auto global = std::find_if(connection.globals_.begin(), connection.globals_.end(),
                                         [name](const Global& g) { return g.name == name; });
        if (global == connection.globals_.end())
            return;
        if (std::find(connection.bound_.begin(), connection.bound_.end(), name) != connection.bound_.end() &&
            connection.withdrawn_.empty())
            connection.withdrawn_ = global->interface;
        connection.globals_.erase(global);
    }

    static constexpr wl_registry_listener registryListener{global, globalRemove};
};

std::unique_ptr<WaylandConnection> WaylandConnection::connect(const char* displayName, std::string& error) {
    wl_display* display = wl_display_connect(displayName);
    if (!display) {
        error = "cannot connect to the Wayland display " + displayLabel(displayName) + ": " +
                std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<WaylandConnection> connection(
        new WaylandConnection(display, displayName ? std::optional<std::string>(displayName) : std::nullopt));
    connection->registry_ = wl_display_get_registry(display);
    wl_registry_add_listener(connection->registry_, &Callbacks::registryListener, connection.get());
    if (!connection->roundtrip(error))
        return nullptr;
    return connection;
}

WaylandConnection::WaylandConnection(wl_display* display, std::optional<std::string> displayName)
    : display_(display), displayName_(std::move(displayName)) {}

WaylandConnection::~WaylandConnection() {
    if (registry_)
        wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

int WaylandConnection::fileDescriptor() const {
    return wl_display_get_fd(display_);
}

const WaylandConnection::Global* WaylandConnection::find(std::string_view interface) const {
    const auto global = std::find_if(globals_.begin(), globals_.end(),
                                     [interface](const Global& g) { return g.interface == interface; });
    return global == globals_.end() ? nullptr : &*global;
}

void* WaylandConnection::bind(const Global& global, const wl_interface* interface, std::uint32_t version) {
    bound_.push_back(global.name);
    return wl_registry_bind(registry_, global.name, interface, version);
}

bool WaylandConnection::roundtrip(std::string& error) {
    return settled(wl_display_roundtrip(display_), error);
}

bool WaylandConnection::dispatchRead(std::string& error) {
    if (!settled(wl_display_dispatch_pending(display_), error))
        return false;
    // Requests the events made (destroying closed handles) must leave now.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN)
        return settled(-1, error);
    return true;
}

void WaylandConnection::flush() {
    wl_display_flush(display_);
}

bool WaylandConnection::failed() const {
    return wl_display_get_error(display_) != 0;
}

bool WaylandConnection::settled(int result, std::string& error) const {
    if (result < 0)
        error = connectionError();
    else if (!withdrawn_.empty())
        error = "the compositor withdrew " + withdrawn_;
    else
        return true;
    return false;
}

// Why libwayland gave up on the connection.
std::string WaylandConnection::connectionError() const {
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

bool arrayHolds(const wl_array* array, std::uint32_t value) {
    const std::size_t count = array ? array->size / sizeof(std::uint32_t) : 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t item = 0;
        std::memcpy(&item, static_cast<const char*>(array->data) + i * sizeof item, sizeof item);
        if (item == value)
            return true;
    }
    return false;
}

} // namespace kestrelbay
