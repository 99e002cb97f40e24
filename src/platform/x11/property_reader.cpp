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
    : connection_(connection),
      cookie_(xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, (maxBytes + 3) / 4)),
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
    if (reply->type == XCB_ATOM_NONE)
        return value;
    const std::uint8_t format = reply->format;
    if (format != 8 && format != 16 && format != 32)
        return value;
    const int length = xcb_get_property_value_length(reply.get());
    const std::uint64_t payload = std::uint64_t{reply->length} * 4;
    if (length < 0 || static_cast<std::uint64_t>(length) > payload)
        return value;
    std::size_t usable = static_cast<std::size_t>(length);
    if (usable > maxBytes_)
        usable = maxBytes_;
    usable -= usable % (format / 8u);
    value.type = reply->type;
    value.format = format;
    value.bytes.assign(static_cast<const char*>(xcb_get_property_value(reply.get())), usable);
    value.truncated = reply->bytes_after > 0 || usable < static_cast<std::size_t>(length);
    return value;
}

PropertyValue readProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                           std::uint32_t maxBytes) {
    return PropertyRequest(connection, window, property, maxBytes).take();
}

} // namespace kestrelbay
