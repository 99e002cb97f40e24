#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrelbay {

// Whether the X server can say which local process a client is: the
// X-Resource extension, version 1.2 or later (QueryClientIds). Asked once per connection.
bool serverReportsClientPids(xcb_connection_t* connection);

// The X server's record of the process behind a window's client, asked so
// that it travels with other reads in one round trip. The server knows the
// pid of a client on a local socket from the kernel, not from the client.
class ClientPidRequest {
  public:
    // Sends nothing when the server cannot answer (serverReportsPids false).
    ClientPidRequest(xcb_connection_t* connection, xcb_window_t window, bool serverReportsPids);
    ClientPidRequest(const ClientPidRequest&) = delete;
    ClientPidRequest& operator=(const ClientPidRequest&) = delete;
    ~ClientPidRequest();

    // Nothing when the server has no pid for that client (a remote one) or
    // the window is gone.
    std::optional<std::uint32_t> take();

  private:
    xcb_connection_t* connection_;
    std::optional<unsigned int> sequence_;
};

// The local-client pid in a QueryClientIds reply, given as the bytes xcb
// received; every length is checked against the bytes really there.
std::optional<std::uint32_t> decodeClientPidReply(std::string_view reply);

// The pid to show for a window, never a guess: the server's record when the
// server keeps one; the client's own _NET_WM_PID only from a server without
// X-Resource, and only when WM_CLIENT_MACHINE names this host. A client on
// another host (WM_CLIENT_MACHINE) has no pid here, whatever the server says:
// a forwarded connection's local peer is the forwarding ssh.
std::optional<std::int64_t> trustedClientPid(bool serverReportsPids, std::optional<std::uint32_t> serverPid,
                                             std::optional<std::uint32_t> claimedPid,
                                             const std::optional<std::string>& clientMachine,
                                             const std::string& hostName);

} // namespace kestrelbay
