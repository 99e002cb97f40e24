// A stand-in application for demos and end-to-end runs: one top-level window
// with the WM_CLASS, title and colour given on the command line, alive until
// it is terminated. Prints the window id on stdout once mapped.
#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Waits for the server's answer, one round trip for each name. An atom not known yet is created;
// if the request fails the result is XCB_ATOM_NONE, and free accepts the null reply.
xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Format 8 makes the length a count of bytes, so zero bytes inside the text are sent too, which
// WM_CLASS relies on.
void setText(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
             const std::string& v) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8, static_cast<uint32_t>(v.size()),
                        v.data());
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: demo_window <instance> <class> <title> [rgb-hex] [x y]\n");
        return 2;
    }
    const std::string instance = argv[1], className = argv[2], title = argv[3];
    const uint32_t colour = argc > 4 ? static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 16)) : 0x3b6ea5;
    // The position counts only if both numbers are given; with x alone, both fall back to 100.
    const int16_t x = static_cast<int16_t>(argc > 6 ? std::atoi(argv[5]) : 100);
    const int16_t y = static_cast<int16_t>(argc > 6 ? std::atoi(argv[6]) : 100);

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, so the error has to be asked for.
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "demo_window: cannot open the display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    // The server reads the values in the order of the mask bits, so the background pixel must come
    // before the event mask.
    const uint32_t values[] = {colour, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, x, y, 480, 320, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // WM_CLASS is two strings, each ended by a zero byte: \"a\" and \"B\" give the four bytes a,
    // 0, B, 0.
    const std::string wmClass = instance + '\0' + className + '\0';
    setText(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, wmClass);
    setText(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title);
    setText(c, window, intern(c, "_NET_WM_NAME"), intern(c, "UTF8_STRING"), title);
    const uint32_t pid = static_cast<uint32_t>(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, intern(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                        &pid);
    // Mapped only after the properties are set, so a window manager finds them when it first
    // handles the window.
    xcb_map_window(c, window);
    xcb_flush(c);

    bool announced = false;
    // The wait returns null once the connection breaks, which ends the loop.
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        // The mask removes the bit that marks events sent by another client. The flag keeps the id
        // to a single line if the window is mapped again.
        if (!announced && (event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            std::printf("0x%x\n", window);
            // Output to a pipe is buffered in blocks; without the flush a reader would keep
            // waiting for the id.
            std::fflush(stdout);
            announced = true;
        }
        std::free(event);
    }
    xcb_disconnect(c);
    return 0;
}
