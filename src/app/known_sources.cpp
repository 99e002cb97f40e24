#include "app/socket_live_source.h"
#include "app/source_choice.h"
#include "platform/x11/x11_activation_source.h"

#include <array>

namespace kestrelbay {
namespace {

bool isX11Session(const SessionEnvironment& session) {
    return !session.isWayland() && !session.display.empty();
}

std::unique_ptr<LiveSource> startX11(const SessionEnvironment& session, std::ostream& warnings,
                                     std::string& error) {
    std::string reason;
    std::unique_ptr<X11ActivationSource> source =
        X11ActivationSource::connect(session.display.c_str(), warnings, reason);
    if (!source) {
        error = reason;
        return nullptr;
    }
    return std::make_unique<SocketLiveSource<X11ActivationSource>>(std::move(source), "the X display");
}

} // namespace

std::span<const SourceCandidate> knownSources() {
    // Desktop-specific sources come before the generic Wayland protocol.
    static const std::array<SourceCandidate, 1> sources{{
        {"X11", "X11 sessions with an EWMH window manager", isX11Session, false, startX11},
    }};
    return sources;
}

} // namespace kestrelbay
