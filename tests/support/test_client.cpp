/*
 * Acts as an X client whose windows carry whatever identity a test gives them, and observes how
 * the window manager and the server respond. Requests are buffered on one connection and leave
 * with a flush or a round trip. Waiting goes through waitUntil(), which alternates between a
 * predicate and drainEvents(); that hands each event to handle(), which keeps the focus log and
 * the sync flag. The focus log grows only while events are drained, so wait or sync before reading
 * it.
 */
#include "test_client.h"

#include <xcb/xcb_icccm.h>

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace kestrelbay::testing {
namespace {

// XCB replies are allocated with malloc and belong to the caller, hence free() as the deleter; a
// null reply, meaning the request failed, is left alone.
template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// WM_CLASS is two strings, each ended by a NUL. An absent one still contributes its terminator, so
// the class stays in second place: no instance and class "Ab" give the four bytes 0, 'A', 'b', 0.
std::string wmClassBytes(const WindowSpec& spec) {
    std::string bytes = spec.instance.value_or("");
    bytes.push_back('\0');
    bytes += spec.className.value_or("");
    bytes.push_back('\0');
    return bytes;
}

} // namespace

TestClient::TestClient(const std::string& display) {
    int screenNumber = 0;
    connection_ = xcb_connect(display.c_str(), &screenNumber);
    // xcb_connect() returns an object even when it fails, and that must be disconnected too. The
    // destructor does not run when the constructor throws, so each failure path here cleans up by
    // itself.
    if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        throw std::runtime_error("test client cannot connect to " + display);
    }
    // The iterator starts at screen 0 and is advanced once for each step of the number taken from
    // the display name; for ":1.2" that is two steps.
    auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (; screenNumber > 0; --screenNumber)
        xcb_screen_next(&it);
    screen_ = it.data;
    if (!xcb_ewmh_init_atoms_replies(&ewmh_, xcb_ewmh_init_atoms(connection_, &ewmh_), nullptr)) {
        xcb_disconnect(connection_);
        throw std::runtime_error("test client cannot intern the EWMH atoms");
    }
    wmState_ = atom("WM_STATE");
    // Property changes on the root, such as _NET_ACTIVE_WINDOW, then arrive as events and wake
    // waitUntil() before its 50 ms poll runs out.
    const std::uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, screen_->root, XCB_CW_EVENT_MASK, &rootEvents);
    xcb_flush(connection_);
}

TestClient::~TestClient() {
    xcb_ewmh_connection_wipe(&ewmh_);
    xcb_disconnect(connection_);
}

// Creates the atom if no client has interned it yet. Each call is a round trip, which also sends
// whatever was queued before it.
xcb_atom_t TestClient::atom(const std::string& name) {
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

void TestClient::setProperty(xcb_window_t window, const std::string& name, xcb_atom_t type,
                             std::uint8_t format, const std::string& bytes) {
    // The protocol counts items, not bytes: 8 bytes in format 32 make 8 / (32 / 8) = 2 items. The
    // format must be 8, 16 or 32, and bytes that do not fill a last item are left out.
    const auto items = static_cast<std::uint32_t>(bytes.size() / (format / 8u));
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(name), type, format, items,
                        bytes.data());
}

xcb_window_t TestClient::map(const WindowSpec& spec, bool waitManaged) {
    const xcb_window_t window = xcb_generate_id(connection_);
    // A background, so that the server has content to show: Xwayland hands a
    // window to its compositor only once it has drawn something.
    const std::uint32_t values[] = {screen_->white_pixel,
                                    XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_FOCUS_CHANGE};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen_->root, 0, 0, 160, 90, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // The identity is set before the window is mapped, so that the manager finds it complete when
    // it first looks at the window. Raw properties come last and replace a typed one of the same
    // name.
    if (spec.instance || spec.className) {
        const std::string bytes = wmClassBytes(spec);
        xcb_icccm_set_wm_class(connection_, window, static_cast<std::uint32_t>(bytes.size()), bytes.data());
    }
    if (spec.gtkApplicationId)
        setProperty(window, "_GTK_APPLICATION_ID", ewmh_.UTF8_STRING, 8, *spec.gtkApplicationId);
    if (spec.kdeDesktopFile)
        setProperty(window, "_KDE_NET_WM_DESKTOP_FILE", ewmh_.UTF8_STRING, 8, *spec.kdeDesktopFile);
    if (spec.pid)
        xcb_ewmh_set_wm_pid(&ewmh_, window, *spec.pid);
    for (const RawProperty& raw : spec.raw)
        setProperty(window, raw.name, atom(raw.type), raw.format, raw.bytes);
    xcb_map_window(connection_, window);
    xcb_flush(connection_);
    // Without a manager WM_STATE never appears, so a test that runs none must pass waitManaged as
    // false or this throws after ten seconds.
    if (waitManaged && !waitUntil([&] { return isManaged(window); }, std::chrono::seconds(10)))
        throw std::runtime_error("the window manager did not manage a test window");
    return window;
}

void TestClient::queueActivate(xcb_window_t window) {
    // Source "pager": managers apply no focus-stealing prevention to it.
    xcb_ewmh_request_change_active_window(&ewmh_, 0, window, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                          XCB_CURRENT_TIME, XCB_WINDOW_NONE);
}

void TestClient::activate(xcb_window_t window) {
    queueActivate(window);
    flush();
}

void TestClient::flush() {
    xcb_flush(connection_);
}

void TestClient::iconify(xcb_window_t window) {
    // ICCCM has a client ask for iconification with a message to the root window. The substructure
    // masks below route it to the window manager, which selects those events there.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("WM_CHANGE_STATE");
    message.data.data32[0] = XCB_ICCCM_WM_STATE_ICONIC;
    xcb_send_event(connection_, 0, screen_->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
}

void TestClient::destroy(xcb_window_t window) {
    xcb_destroy_window(connection_, window);
    xcb_flush(connection_);
}

xcb_window_t TestClient::inputFocus() {
    Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr), &std::free);
    return reply ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
}

// A manager puts WM_STATE on the windows it manages, so the property's presence is the test,
// whatever state it holds.
bool TestClient::isManaged(xcb_window_t window) {
    return hasProperty(window, wmState_);
}

bool TestClient::hasSelectionOwner(const std::string& selection) {
    const xcb_get_selection_owner_cookie_t cookie = xcb_get_selection_owner(connection_, atom(selection));
    Reply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(connection_, cookie, nullptr),
                                                 &std::free);
    return reply && reply->owner != XCB_WINDOW_NONE;
}

// Does not block. Each event is allocated by XCB and must be freed here once handled.
bool TestClient::drainEvents() {
    bool any = false;
    while (auto* event = xcb_poll_for_event(connection_)) {
        handle(*event);
        std::free(event);
        any = true;
    }
    return any;
}

void TestClient::handle(const xcb_generic_event_t& event) {
    // The top bit only marks events sent by another client through SendEvent; without the mask
    // those would match no type below.
    const int type = event.response_type & 0x7F;
    if (type == XCB_FOCUS_IN) {
        const auto& focus = reinterpret_cast<const xcb_focus_in_event_t&>(event);
        // Focus events caused by a grab starting or ending, or by the pointer's position, do not
        // mean that the focus was moved to this window.
        const bool real =
            (focus.mode == XCB_NOTIFY_MODE_NORMAL || focus.mode == XCB_NOTIFY_MODE_WHILE_GRABBED) &&
            focus.detail != XCB_NOTIFY_DETAIL_POINTER;
        // Repeats in a row are merged: focus on A, A, B, A is logged as A, B, A.
        if (real && (focusLog_.empty() || focusLog_.back() != focus.event))
            focusLog_.push_back(focus.event);
    } else if (type == XCB_PROPERTY_NOTIFY) {
        const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        // Stays true once set, so later events in the same drain cannot undo it;
        // syncWithWindowManager() clears it.
        synced_ = synced_ || (property.window == syncWindow_ && property.atom == ewmh_._NET_FRAME_EXTENTS);
    }
}

bool TestClient::syncWithWindowManager() {
    // openbox answers _NET_REQUEST_FRAME_EXTENTS for an unmapped window by
    // setting _NET_FRAME_EXTENTS on it; it handles client messages in order.
    synced_ = false;
    // The flag is cleared before the request goes out; otherwise the answer to an earlier sync
    // would end this wait at once.
    sendSyncRequest();
    return waitUntil([&] { return synced_; }, std::chrono::seconds(10));
}

void TestClient::sendSyncRequest() {
    // Created on first use, kept for later syncs and never mapped. It selects property changes,
    // since the answer is seen only as a PropertyNotify event.
    if (syncWindow_ == XCB_WINDOW_NONE) {
        syncWindow_ = xcb_generate_id(connection_);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, syncWindow_, screen_->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, XCB_CW_EVENT_MASK, &events);
    }
    xcb_ewmh_request_frame_extents(&ewmh_, 0, syncWindow_);
    xcb_flush(connection_);
}

// Asks for one 32-bit unit at most, as only the type matters: the server reports type None for a
// property that does not exist. A failed request, for example on a destroyed window, also gives
// false.
bool TestClient::hasProperty(xcb_window_t window, xcb_atom_t property) {
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
            nullptr),
        &std::free);
    return reply && reply->type != XCB_ATOM_NONE;
}

xcb_window_t TestClient::activeWindow() {
    xcb_window_t window = XCB_WINDOW_NONE;
    if (!xcb_ewmh_get_active_window_reply(&ewmh_, xcb_ewmh_get_active_window(&ewmh_, 0), &window, nullptr))
        return XCB_WINDOW_NONE;
    return window;
}

bool TestClient::isActive(xcb_window_t window) {
    // openbox's _NET_ACTIVE_WINDOW can be left stale or None after a burst of
    // requests; for a window, the server's input focus is the truth.
    return window == XCB_WINDOW_NONE ? activeWindow() == XCB_WINDOW_NONE : inputFocus() == window;
}

bool TestClient::waitActive(xcb_window_t window, std::chrono::milliseconds timeout) {
    return waitUntil([&] { return isActive(window); }, timeout);
}

// The predicate is checked before the clock, so a condition that already holds succeeds even with
// a timeout of zero.
bool TestClient::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (done())
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        // A change to our windows raises an event here. The predicate's
        // own round trips may have queued one already, and then the socket
        // stays quiet: look again at once. What raises no event here (another
        // client's windows, a program's output) is looked at again every 50 ms.
        const bool queued = drainEvents();
        // A broken connection can leave its descriptor readable, and the loop would then spin
        // until the deadline.
        if (xcb_connection_has_error(connection_))
            return false;
        if (queued)
            continue;
        pollfd entry{xcb_get_file_descriptor(connection_), POLLIN, 0};
        // Sleeps for the shorter of the time left and 50 ms: with 120 ms left it waits up to 50,
        // with 30 left up to 30.
        poll(&entry, 1, static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 50)));
    }
}

} // namespace kestrelbay::testing
