#include "socket_activation_source.h"

#include <utility>

namespace kestrelbay {

SocketActivationSource::SocketActivationSource(SocketPoller& poller, std::string peer)
    : poller_(poller), peer_(std::move(peer)) {}

bool SocketActivationSource::dispatch() {
    if (!lastError_.empty())
        return false;
    std::string error;
    if (handleQueued(error))
        return true;
    lastError_ = error.empty() ? std::string("the connection failed") : std::move(error);
    if (watch_)
        watch_->stop();
    lose("Kestrelbay: lost the connection to " + peer_ + ": " + lastError_);
    return false;
}

void SocketActivationSource::started() {
    watch_ = poller_.watch(fileDescriptor(), [this] { dispatch(); });
    // Events may have queued before anyone watched the descriptor.
    dispatch();
}

} // namespace kestrelbay
