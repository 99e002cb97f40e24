#include "wlroots_activation_source.h"

#include "platform/desktop/app_id_naming.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace kestrelbay {
namespace {

// App ids are chosen by clients; the cache of their names must not grow without bound.
constexpr std::size_t maxCachedIdentities = 1024;

} // namespace

std::unique_ptr<WlrootsActivationSource> WlrootsActivationSource::connect(const char* displayName,
                                                                          SocketPoller& poller,
                                                                          std::ostream& /*warnings*/,
                                                                          std::string& error) {
    const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        error = std::string("cannot create an eventfd: ") + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<WlrootsActivationSource> source(new WlrootsActivationSource(
        displayName ? std::optional<std::string>(displayName) : std::nullopt, wakeFd, poller));
    std::vector<Activation> early;
    if (!source->open(error, early))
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

// A new connection, whose first burst is where the source starts from; the
// switches that followed it while it opened are in early, to be published.
bool WlrootsActivationSource::open(std::string& error, std::vector<Activation>& early) {
    early_.emplace();
    connection_ = ToplevelConnection::open(
        displayName_, wakeFd_, [this](const std::string& appId) { return name(appId); },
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
    if (connection_->dispatch(why))
        return true;
    // The compositor ended this connection. If it still answers, it lives on
    // (it drops a client that falls behind); otherwise it is gone.
    connection_.reset();
    std::string again;
    std::vector<Activation> early;
    if (!open(again, early)) {
        error = why + "; connecting again failed: " + again;
        return false;
    }
    pause("Kestrelbay: the Wayland compositor dropped our connection (" + why +
          "); switches until it was back are not recorded");
    resume("Kestrelbay: watching the Wayland compositor again");
    for (const Activation& activation : early)
        publish(activation.application, activation.title);
    return true;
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
