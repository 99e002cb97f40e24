#include "client_pid.h"

#include "xcb_handles.h"

#include <xcb/res.h>

#include <cstring>

namespace kestrelbay {
namespace {

// Pids above 2^22 do not exist on Linux.
constexpr std::uint32_t maxPid = 1u << 22;

std::optional<std::uint32_t> plausible(std::optional<std::uint32_t> pid) {
    if (!pid || *pid == 0 || *pid > maxPid)
        return std::nullopt;
    return pid;
}

std::uint32_t word(std::string_view bytes, std::size_t offset) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

} // namespace

bool serverReportsClientPids(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_res_id);
    if (!extension || !extension->present)
        return false;
    XcbReply<xcb_res_query_version_reply_t> version(
        xcb_res_query_version_reply(connection, xcb_res_query_version(connection, 1, 2), nullptr));
    return version &&
           (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2));
}

ClientPidRequest::ClientPidRequest(xcb_connection_t* connection, xcb_window_t window, bool serverReportsPids)
    : connection_(connection) {
    if (!serverReportsPids)
        return;
    const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    sequence_ = xcb_res_query_client_ids(connection, 1, &spec).sequence;
}

ClientPidRequest::~ClientPidRequest() {
    if (sequence_)
        xcb_discard_reply(connection_, *sequence_);
}

std::optional<std::uint32_t> ClientPidRequest::take() {
    if (!sequence_)
        return std::nullopt;
    const xcb_res_query_client_ids_cookie_t cookie{*sequence_};
    sequence_.reset();
    xcb_generic_error_t* rawError = nullptr;
    XcbReply<xcb_res_query_client_ids_reply_t> reply(
        xcb_res_query_client_ids_reply(connection_, cookie, &rawError));
    XcbError error(rawError);
    if (!reply)
        return std::nullopt;
    const std::size_t size = sizeof(xcb_res_query_client_ids_reply_t) + std::size_t{reply->length} * 4;
    return decodeClientPidReply(std::string_view(reinterpret_cast<const char*>(reply.get()), size));
}

std::optional<std::uint32_t> decodeClientPidReply(std::string_view reply) {
    constexpr std::size_t headerSize = sizeof(xcb_res_query_client_ids_reply_t);
    constexpr std::size_t valueHeaderSize = sizeof(xcb_res_client_id_value_t);
    if (reply.size() < headerSize)
        return std::nullopt;
    const std::uint32_t count = word(reply, 8);
    std::size_t offset = headerSize;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (reply.size() - offset < valueHeaderSize)
            return std::nullopt;
        const std::uint32_t mask = word(reply, offset + 4);
        const std::uint32_t length = word(reply, offset + 8);
        offset += valueHeaderSize;
        if (length % 4 != 0 || length > reply.size() - offset)
            return std::nullopt;
        if (mask == XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID && length == 4)
            return plausible(word(reply, offset));
        offset += length;
    }
    return std::nullopt;
}

std::optional<std::int64_t> trustedClientPid(bool serverReportsPids, std::optional<std::uint32_t> serverPid,
                                             std::optional<std::uint32_t> claimedPid,
                                             const std::optional<std::string>& clientMachine,
                                             const std::string& hostName) {
    const bool elsewhere = clientMachine && !clientMachine->empty() && *clientMachine != hostName;
    if (elsewhere)
        return std::nullopt;
    std::optional<std::uint32_t> pid;
    if (serverReportsPids)
        pid = plausible(serverPid);
    else if (clientMachine && !hostName.empty() && *clientMachine == hostName)
        pid = plausible(claimedPid);
    if (!pid)
        return std::nullopt;
    return std::int64_t{*pid};
}

} // namespace kestrelbay
