#include "x11_atoms.h"

#include "xcb_handles.h"

#include <array>
#include <cstring>

namespace kestrelbay {
namespace {

constexpr std::array<const char*, 3> extraAtomNames = {"_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE", "WM_STATE"};

} // namespace

std::optional<X11Atoms> X11Atoms::intern(xcb_connection_t* connection) {
    // Sent before the EWMH table is collected, so that all of it is one round trip.
    std::array<xcb_intern_atom_cookie_t, extraAtomNames.size()> cookies{};
    for (std::size_t i = 0; i < extraAtomNames.size(); ++i)
        cookies[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(extraAtomNames[i])),
                                     extraAtomNames[i]);
    EwmhAtoms ewmh;
    const bool ewmhOk = ewmh.intern(connection);
    std::array<xcb_atom_t, extraAtomNames.size()> extra{};
    bool extraOk = true;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        extraOk = extraOk && reply && reply->atom != XCB_ATOM_NONE;
        extra[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    if (!ewmhOk || !extraOk)
        return std::nullopt;
    return X11Atoms{ewmh->_NET_ACTIVE_WINDOW, ewmh->_NET_CLIENT_LIST, ewmh->_NET_SUPPORTED,
                    ewmh->_NET_SUPPORTING_WM_CHECK, ewmh->_NET_WM_PID, ewmh->UTF8_STRING,
                    extra[0], extra[1], extra[2]};
}

} // namespace kestrelbay
