#include "window_manager_check.h"

#include "property_reader.h"

#include <algorithm>

namespace kestrelbay {
namespace {

// _NET_SUPPORTED lists a few hundred atoms at most.
constexpr std::uint32_t maxSupportedBytes = 64 * 1024;

} // namespace

xcb_window_t activeWindowPublisher(xcb_connection_t* connection, const X11Atoms& atoms, xcb_window_t root) {
    PropertyRequest checkRequest(connection, root, atoms.supportingWmCheck, 8);
    PropertyRequest supportedRequest(connection, root, atoms.supported, maxSupportedBytes);
    const auto check = checkRequest.take().single32(XCB_ATOM_WINDOW);
    const auto supported = supportedRequest.take().items32(XCB_ATOM_ATOM);
    if (!check || *check == XCB_WINDOW_NONE)
        return XCB_WINDOW_NONE;
    if (std::find(supported.begin(), supported.end(), atoms.activeWindow) == supported.end())
        return XCB_WINDOW_NONE;
    const auto self = readProperty(connection, *check, atoms.supportingWmCheck, 8).single32(XCB_ATOM_WINDOW);
    if (self != check)
        return XCB_WINDOW_NONE;
    return *check;
}

} // namespace kestrelbay
