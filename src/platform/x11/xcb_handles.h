#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace kestrelbay {

// xcb hands out replies and errors allocated with malloc; the caller frees them.
struct MallocDeleter {
    void operator()(void* pointer) const noexcept { std::free(pointer); }
};
template <class T> using XcbReply = std::unique_ptr<T, MallocDeleter>;
using XcbError = XcbReply<xcb_generic_error_t>;
using XcbEvent = XcbReply<xcb_generic_event_t>;

struct XcbDisconnect {
    void operator()(xcb_connection_t* connection) const noexcept { xcb_disconnect(connection); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

} // namespace kestrelbay
