#include "wayland_toplevel_source.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace kestrelbay {

std::unique_ptr<WaylandToplevelSource> WaylandToplevelSource::connect(const char* displayName,
                                                                      const ToplevelProtocol& protocol,
                                                                      SocketPoller& poller,
                                                                      std::string& error) {
    std::unique_ptr<WaylandConnection> connection = WaylandConnection::connect(displayName, error);
    return connection ? start(std::move(connection), protocol, poller, error) : nullptr;
}

std::unique_ptr<WaylandToplevelSource>
WaylandToplevelSource::start(std::unique_ptr<WaylandConnection> connection, const ToplevelProtocol& protocol,
                             SocketPoller& poller, std::string& error) {
    const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        error = std::string("cannot create an eventfd: ") + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<WaylandToplevelSource> source(
        new WaylandToplevelSource(protocol, connection->displayName(), wakeFd, poller));
    // The switches that follow the first description are held until run().
    if (!source->open(std::move(connection), error))
        return nullptr;
    return source;
}

WaylandToplevelSource::WaylandToplevelSource(const ToplevelProtocol& protocol,
                                             std::optional<std::string> displayName, int wakeFd,
                                             SocketPoller& poller)
    : SocketActivationSource(poller, "the Wayland compositor"), protocol_(protocol),
      displayName_(std::move(displayName)), wakeFd_(wakeFd) {}

WaylandToplevelSource::~WaylandToplevelSource() {
    connection_.reset();
    close(wakeFd_);
}

// The protocol on a new connection, whose first description of the
// toplevels is where the source starts from, and after a drop where it
// watches again: the switches that follow come after that news.
bool WaylandToplevelSource::open(std::unique_ptr<WaylandConnection> connection, std::string& error) {
    connection_ = ToplevelConnection::open(
        std::move(connection), protocol_, wakeFd_,
        ToplevelBinding::Report{[this](const std::string& appId) { return names_(appId); },
                                // The protocols carry no process: none is shown.
                                [this](const RunningApplication& identity,
                                       const std::optional<std::string>& title) { publish(identity, title); },
                                [this](const std::optional<RunningApplication>& front) {
                                    setBaseline(front);
                                    resume("Kestrelbay: watching the Wayland compositor again");
                                }},
        error);
    return connection_ != nullptr;
}

bool WaylandToplevelSource::handleQueued(std::string& error) {
    WaylandReader::takeWakes(wakeFd_);
    if (!connection_)
        return false;
    std::string why;
    if (connection_->dispatch(why)) {
        raisePending();
        return true;
    }
    // The compositor ended this connection. If it still answers, it lives on
    // (it drops a client that falls behind); otherwise it is gone.
    connection_.reset();
    raise_.forgetHandle();
    std::string again;
    std::unique_ptr<WaylandConnection> connection =
        WaylandConnection::connect(displayName_ ? displayName_->c_str() : nullptr, again);
    if (connection)
        pause("Kestrelbay: the Wayland compositor dropped our connection (" + why +
              "); switches until it was back are not recorded");
    if (!connection || !open(std::move(connection), again)) {
        error = why + "; connecting again failed: " + again;
        return false;
    }
    raisePending();
    return true;
}

OwnWindowRaiser* WaylandToplevelSource::ownWindowRaiser() {
    return connection_ && connection_->canRaise() ? this : nullptr;
}

void WaylandToplevelSource::bringForward(const OwnWindow& window, Done done) {
    raise_.start(window, std::move(done));
    raisePending();
}

void WaylandToplevelSource::raisePending() {
    if (connection_)
        raise_.advance([this](const OwnWindow& window) { return connection_->activate(window); },
                       [this](std::uint32_t handle) { return connection_->isActive(handle); });
}

} // namespace kestrelbay
