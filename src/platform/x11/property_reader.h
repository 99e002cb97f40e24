#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelbay {

// What GetProperty gave, with the checks every caller needs already made.
struct PropertyValue {
    bool windowGone = false;         // the request failed: the window no longer exists
    xcb_atom_t type = XCB_ATOM_NONE; // XCB_ATOM_NONE when the property is absent
    std::uint8_t format = 0;         // 8, 16 or 32
    std::string bytes;               // the value, at most the requested cap
    bool truncated = false;          // the property holds more than the cap

    // The value as 8-bit text when it has one of the given types.
    std::optional<std::string> text(xcb_atom_t type1, xcb_atom_t type2 = XCB_ATOM_NONE) const;
    // The value as 32-bit items when it has that type; empty otherwise.
    std::vector<std::uint32_t> items32(xcb_atom_t expectedType) const;
    // The one 32-bit item of a property that must hold exactly one (read with
    // a cap of at least 8 bytes, so that a longer value shows as such).
    std::optional<std::uint32_t> single32(xcb_atom_t expectedType) const;
};

// The value in a GetProperty reply, given as the bytes xcb received (the
// fixed 32-byte part, then the value): type, format and length are checked
// against each other and against the bytes that are really there, and the
// value is cut to maxBytes. Kept apart from the connection so that any bytes
// at all can be fed to it.
PropertyValue decodePropertyReply(std::string_view reply, std::uint32_t maxBytes);

// A pending read, so that several can travel in one round trip. Asking for a
// capped length keeps a hostile client's megabyte-sized property off the wire.
class PropertyRequest {
  public:
    PropertyRequest(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                    std::uint32_t maxBytes);
    PropertyRequest(const PropertyRequest&) = delete;
    PropertyRequest& operator=(const PropertyRequest&) = delete;
    // A request that was sent must have its reply collected, or it stays
    // queued in xcb for the life of the connection.
    ~PropertyRequest();

    PropertyValue take();

  private:
    xcb_connection_t* connection_;
    xcb_get_property_cookie_t cookie_;
    std::uint32_t maxBytes_;
    bool taken_ = false;
};

// One property read in its own round trip.
PropertyValue readProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                           std::uint32_t maxBytes);

} // namespace kestrelbay
