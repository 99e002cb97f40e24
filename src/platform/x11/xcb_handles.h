#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdlib>
#include <memory>

namespace kestrelbay {

// xcb hands out replies and errors allocated with malloc; the caller frees them.
struct MallocDeleter {
    void operator()(void* pointer) const noexcept { std::free(pointer); }
};
template <class T>
using XcbReply = std::unique_ptr<T, MallocDeleter>;
using XcbError = XcbReply<xcb_generic_error_t>;
using XcbEvent = XcbReply<xcb_generic_event_t>;

struct XcbDisconnect {
    void operator()(xcb_connection_t* connection) const noexcept { xcb_disconnect(connection); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

// The EWMH atom table: interned once, wiped with the owner. It must not
// outlive the connection it was made on.
class EwmhAtoms {
public:
    EwmhAtoms() = default;
    EwmhAtoms(const EwmhAtoms&) = delete;
    EwmhAtoms& operator=(const EwmhAtoms&) = delete;
    ~EwmhAtoms() {
        if (initialised_)
            xcb_ewmh_connection_wipe(&table_);
    }

    // False when the server did not answer every intern request.
    bool intern(xcb_connection_t* connection) {
        xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(connection, &table_);
        initialised_ = xcb_ewmh_init_atoms_replies(&table_, cookies, nullptr) != 0;
        return initialised_;
    }
    xcb_ewmh_connection_t* get() { return &table_; }
    const xcb_ewmh_connection_t& operator*() const { return table_; }
    const xcb_ewmh_connection_t* operator->() const { return &table_; }

private:
    xcb_ewmh_connection_t table_{};
    bool initialised_ = false;
};

} // namespace kestrelbay
