#include "x11_atoms.h"

#include "xcb_handles.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace kestrelbay {
namespace {

// In the order of X11Atoms' members.
constexpr std::array<const char*, 10> atomNames = {
    "_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST", "_NET_SUPPORTED",      "_NET_SUPPORTING_WM_CHECK",
    "_NET_WM_PID",        "UTF8_STRING",      "_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE",
    "WM_STATE",           "_NET_WM_NAME"};

} // namespace

std::optional<X11Atoms> X11Atoms::intern(xcb_connection_t* connection) {
    // Every request goes out before the first reply is awaited: one round trip.
    std::array<xcb_intern_atom_cookie_t, atomNames.size()> cookies{};
    for (std::size_t i = 0; i < atomNames.size(); ++i)
        cookies[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(atomNames[i])),
                                     atomNames[i]);
    std::array<xcb_atom_t, atomNames.size()> atoms{};
    bool answered = true;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        // Every reply is collected, so that none stays queued in xcb.
        XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        answered = answered && reply && reply->atom != XCB_ATOM_NONE;
        atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    if (!answered)
        return std::nullopt;
    return X11Atoms{atoms[0], atoms[1], atoms[2], atoms[3], atoms[4],
                    atoms[5], atoms[6], atoms[7], atoms[8], atoms[9]};
}

} // namespace kestrelbay
