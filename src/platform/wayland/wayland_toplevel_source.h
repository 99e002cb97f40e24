#pragma once

#include "platform/desktop/app_id_names.h"
#include "platform/linux/socket_activation_source.h"
#include "platform/toplevel_raise.h"
#include "toplevel_connection.h"
#include "toplevel_protocol.h"
#include "wayland_connection.h"

#include <memory>
#include <optional>
#include <string>

namespace kestrelbay {

// Application activations on a Wayland compositor that tells its clients
// which toplevel is active, through one of the protocols for it
// (wlr-foreign-toplevel-management on the wlroots family, COSMIC's toplevel
// info), on a Wayland connection of its own, not the toolkit's. The protocol
// is spoken by its binding and its state kept by its tracker; this class
// names applications and outlives connections.
//
// The socket is read on a thread of its own, as soon as it is readable,
// whatever the main thread is doing: a compositor drops a client whose
// socket buffer fills, and a burst of thousands of focus changes fills it.
// A connection the compositor drops while it lives on (it drops a client
// that falls behind, or one it takes for misbehaving) pauses the source, and
// a new connection resumes it from what is in front then. Only a compositor
// that cannot be reached any more loses it.
//
// Observers are called on the main thread inside dispatch().
//
// Where the protocol lets it, it also brings our own windows to the front
// with the compositor's activate request, which compositors honour whatever
// their rule for a client's own activation requests is (sway's default only
// marks the window urgent).
class WaylandToplevelSource final : public SocketActivationSource, public OwnWindowRaiser {
  public:
    // Starts on a connection whose compositor offers the protocol; connects
    // again to the same display when dropped. Nothing, and a reason in
    // error, when it cannot. Nothing is left queued on return.
    static std::unique_ptr<WaylandToplevelSource> start(std::unique_ptr<WaylandConnection> connection,
                                                        const ToplevelProtocol& protocol,
                                                        SocketPoller& poller, std::string& error);
    // connect() and start(), for a display known to offer the protocol.
    static std::unique_ptr<WaylandToplevelSource> connect(const char* displayName,
                                                          const ToplevelProtocol& protocol,
                                                          SocketPoller& poller, std::string& error);
    ~WaylandToplevelSource() override;

    // The protocol it reads.
    const ToplevelProtocol& protocol() const { return protocol_; }
    // Readable when the connection has something to handle (an eventfd).
    int fileDescriptor() const override { return wakeFd_; }

    // This source, where the protocol can bring our windows forward; nothing otherwise.
    OwnWindowRaiser* ownWindowRaiser() override;
    // On the main thread, as every call into the connection.
    void bringForward(const OwnWindow& window, Done done) override;

  private:
    WaylandToplevelSource(const ToplevelProtocol& protocol, std::optional<std::string> displayName,
                          int wakeFd, SocketPoller& poller);

    bool open(std::unique_ptr<WaylandConnection> connection, std::string& error);
    bool handleQueued(std::string& error) override;
    void raisePending();

    const ToplevelProtocol& protocol_;
    std::optional<std::string> displayName_;
    int wakeFd_;
    AppIdNames names_;
    std::unique_ptr<ToplevelConnection> connection_;
    ToplevelRaise raise_;
};

} // namespace kestrelbay
