#include "x11_atoms.h"

#include "xcb_handles.h"

#include <array>
#include <cstring>

namespace kestrelbay {
namespace {

constexpr std::array<const char*, 2> desktopAtomNames = {"_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"};

} // namespace

std::optional<X11Atoms> X11Atoms::intern(xcb_connection_t* connection) {
    // Sent before the EWMH table is collected, so that all of it is one round trip.
    std::array<xcb_intern_atom_cookie_t, desktopAtomNames.size()> cookies{};
    for (std::size_t i = 0; i < desktopAtomNames.size(); ++i)
        cookies[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(desktopAtomNames[i])),
                                     desktopAtomNames[i]);
    EwmhAtoms ewmh;
    const bool ewmhOk = ewmh.intern(connection);
    std::array<xcb_atom_t, desktopAtomNames.size()> desktop{};
    bool desktopOk = true;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        desktopOk = desktopOk && reply && reply->atom != XCB_ATOM_NONE;
        desktop[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    if (!ewmhOk || !desktopOk)
        return std::nullopt;
    return X11Atoms{ewmh->_NET_ACTIVE_WINDOW, ewmh->_NET_CLIENT_LIST, ewmh->_NET_SUPPORTED,
                    ewmh->_NET_SUPPORTING_WM_CHECK, ewmh->_NET_WM_PID, ewmh->UTF8_STRING,
                    desktop[0], desktop[1]};
}

} // namespace kestrelbay
