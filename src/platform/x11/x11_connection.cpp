#include "x11_connection.h"

#include "client_pid.h"

#include <cstdlib>

namespace kestrelbay {
namespace {

std::string describeConnectionError(int code) {
    switch (code) {
    case XCB_CONN_ERROR:
        return "the connection to the X server was lost";
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED:
        return "the X server lacks a required extension";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
        return "out of memory talking to the X server";
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED:
        return "a request exceeded the X server's maximum length";
    case XCB_CONN_CLOSED_PARSE_ERR:
        return "the display name could not be parsed";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return "the display has no such screen";
    default:
        return "the X connection failed (code " + std::to_string(code) + ")";
    }
}

std::string displayLabel(const char* displayName) {
    const char* name = displayName ? displayName : std::getenv("DISPLAY");
    return name && *name ? std::string("\"") + name + "\"" : std::string("(DISPLAY is not set)");
}

const xcb_screen_t* screenAt(const xcb_setup_t* setup, int number) {
    for (auto it = xcb_setup_roots_iterator(setup); it.rem > 0; xcb_screen_next(&it), --number)
        if (number == 0)
            return it.data;
    return nullptr;
}

} // namespace

std::optional<X11Connection> X11Connection::open(const char* displayName, std::uint32_t rootEvents,
                                                 std::string& error) {
    int screenNumber = 0;
    XcbConnection connection(xcb_connect(displayName, &screenNumber));
    if (const int code = xcb_connection_has_error(connection.get())) {
        error =
            "cannot open the X display " + displayLabel(displayName) + ": " + describeConnectionError(code);
        return std::nullopt;
    }
    const xcb_screen_t* screen = screenAt(xcb_get_setup(connection.get()), screenNumber);
    if (!screen) {
        error =
            "the X display " + displayLabel(displayName) + " has no screen " + std::to_string(screenNumber);
        return std::nullopt;
    }
    const std::optional<X11Atoms> atoms = X11Atoms::intern(connection.get());
    if (!atoms) {
        error = "the X server did not answer while connecting";
        return std::nullopt;
    }
    const xcb_window_t root = screen->root;
    const xcb_void_cookie_t select =
        xcb_change_window_attributes_checked(connection.get(), root, XCB_CW_EVENT_MASK, &rootEvents);
    if (XcbError failure{xcb_request_check(connection.get(), select)}) {
        error = "cannot watch the root window (X error " + std::to_string(failure->error_code) + ")";
        return std::nullopt;
    }
    const bool serverReportsPids = serverReportsClientPids(connection.get());
    return X11Connection(std::move(connection), root, *atoms, serverReportsPids);
}

X11Connection::X11Connection(XcbConnection connection, xcb_window_t root, const X11Atoms& atoms,
                             bool serverReportsPids)
    : connection_(std::move(connection)), root_(root), atoms_(atoms), serverReportsPids_(serverReportsPids) {}

std::optional<std::string> X11Connection::failure() const {
    if (const int code = xcb_connection_has_error(connection_.get()))
        return describeConnectionError(code);
    return std::nullopt;
}

} // namespace kestrelbay
