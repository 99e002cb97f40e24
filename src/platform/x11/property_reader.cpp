#include "property_reader.h"

#include "xcb_handles.h"

#include <cstring>

namespace kestrelbay {

std::optional<std::string> PropertyValue::text(xcb_atom_t type1, xcb_atom_t type2) const {
    if (format != 8 || type == XCB_ATOM_NONE || (type != type1 && type != type2))
        return std::nullopt;
    return bytes;
}

std::vector<std::uint32_t> PropertyValue::items32(xcb_atom_t expectedType) const {
    std::vector<std::uint32_t> items;
    if (format != 32 || type != expectedType)
        return items;
    items.resize(bytes.size() / sizeof(std::uint32_t));
    if (!items.empty())
        std::memcpy(items.data(), bytes.data(), items.size() * sizeof(std::uint32_t));
    return items;
}

std::optional<std::uint32_t> PropertyValue::single32(xcb_atom_t expectedType) const {
    const std::vector<std::uint32_t> items = items32(expectedType);
    if (items.size() != 1 || truncated)
        return std::nullopt;
    return items[0];
}

PropertyRequest::PropertyRequest(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                 std::uint32_t maxBytes)
    : connection_(connection), cookie_(xcb_get_property(connection, 0, window, property,
                                                        XCB_GET_PROPERTY_TYPE_ANY, 0, (maxBytes + 3) / 4)),
      maxBytes_(maxBytes) {}

PropertyRequest::~PropertyRequest() {
    if (!taken_)
        xcb_discard_reply(connection_, cookie_.sequence);
}

PropertyValue PropertyRequest::take() {
    PropertyValue value;
    if (taken_)
        return value;
    taken_ = true;
    xcb_generic_error_t* rawError = nullptr;
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie_, &rawError));
    XcbError error(rawError);
    if (!reply) {
        // BadWindow is the common case (the window went away between the
        // event and this read); any other failure is treated the same way.
        value.windowGone = true;
        return value;
    }
    // xcb hands over the whole reply: the fixed part and `length` words after it.
    const std::size_t size = sizeof(xcb_get_property_reply_t) + std::size_t{reply->length} * 4;
    return decodePropertyReply(std::string_view(reinterpret_cast<const char*>(reply.get()), size), maxBytes_);
}

PropertyValue decodePropertyReply(std::string_view reply, std::uint32_t maxBytes) {
    PropertyValue value;
    xcb_get_property_reply_t header;
    if (reply.size() < sizeof header)
        return value;
    std::memcpy(&header, reply.data(), sizeof header);
    if (header.type == XCB_ATOM_NONE)
        return value;
    const std::uint8_t format = header.format;
    if (format != 8 && format != 16 && format != 32)
        return value;
    // value_len counts items of the format's size; it must fit the bytes that came.
    const std::uint64_t length = std::uint64_t{header.value_len} * (format / 8u);
    const std::string_view payload = reply.substr(sizeof header);
    if (length > payload.size())
        return value;
    std::size_t usable = static_cast<std::size_t>(length);
    if (usable > maxBytes)
        usable = maxBytes;
    usable -= usable % (format / 8u);
    value.type = header.type;
    value.format = format;
    value.bytes.assign(payload.data(), usable);
    value.truncated = header.bytes_after > 0 || usable < length;
    return value;
}

PropertyValue readProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                           std::uint32_t maxBytes) {
    return PropertyRequest(connection, window, property, maxBytes).take();
}

} // namespace kestrelbay
