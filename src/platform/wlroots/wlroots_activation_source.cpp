#include "wlroots_activation_source.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace kestrelbay {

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
    const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        error = std::string("cannot create an eventfd: ") + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<WlrootsActivationSource> source(
        new WlrootsActivationSource(connection->displayName(), wakeFd, poller));
    std::vector<Activation> early;
    if (!source->open(std::move(connection), error, early))
        return nullptr;
    for (const Activation& activation : early)
        source->publish(activation.application, activation.title);
    return source;
}

WlrootsActivationSource::WlrootsActivationSource(std::optional<std::string> displayName, int wakeFd,
                                                 SocketPoller& poller)
    : SocketActivationSource(poller, "the Wayland compositor"), displayName_(std::move(displayName)),
      wakeFd_(wakeFd) {}

WlrootsActivationSource::~WlrootsActivationSource() {
    connection_.reset();
    close(wakeFd_);
}

// The protocol on a new connection, whose first burst is where the source
// starts from; the switches that followed it while it opened are in early,
// to be published.
bool WlrootsActivationSource::open(std::unique_ptr<WaylandConnection> connection, std::string& error,
                                   std::vector<Activation>& early) {
    early_.emplace();
    connection_ = ToplevelConnection::open(
        std::move(connection), wakeFd_, [this](const std::string& appId) { return names_(appId); },
        // The protocol carries no process: none is shown.
        [this](const RunningApplication& identity, const std::optional<std::string>& title) {
            if (early_)
                early_->push_back(Activation{identity, title});
            else
                publish(identity, title);
        },
        [this](const std::optional<RunningApplication>& front) { setBaseline(front); }, error);
    early = std::move(*early_);
    early_.reset();
    return connection_ != nullptr;
}

bool WlrootsActivationSource::handleQueued(std::string& error) {
    std::uint64_t wakes = 0;
    while (read(wakeFd_, &wakes, sizeof wakes) > 0) {
    }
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
    std::string again;
    std::vector<Activation> early;
    std::unique_ptr<WaylandConnection> connection =
        WaylandConnection::connect(displayName_ ? displayName_->c_str() : nullptr, again);
    if (!connection || !open(std::move(connection), again, early)) {
        error = why + "; connecting again failed: " + again;
        return false;
    }
    pause("Kestrelbay: the Wayland compositor dropped our connection (" + why +
          "); switches until it was back are not recorded");
    resume("Kestrelbay: watching the Wayland compositor again");
    for (const Activation& activation : early)
        publish(activation.application, activation.title);
    raise_.forgetHandle();
    raisePending();
    return true;
}

void WlrootsActivationSource::bringForward(const OwnWindow& window, Done done) {
    raise_.start(window, std::move(done));
    raisePending();
}

void WlrootsActivationSource::raisePending() {
    if (connection_)
        raise_.advance([this](const OwnWindow& window) { return connection_->activate(window); },
                       [this](std::uint32_t handle) { return connection_->isActive(handle); });
}

} // namespace kestrelbay
