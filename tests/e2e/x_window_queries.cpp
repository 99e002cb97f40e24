/*
 * Asks the X server about one process's windows: where its docked tray icon sits, which popups it
 * shows and which managed windows are viewable. Each question sends a request and waits for its
 * reply, so the answer is a snapshot that may be stale a moment later. A window belongs to a
 * process when its _NET_WM_PID property equals the pid. A missing reply, as for a window destroyed
 * meanwhile, counts as no match.
 */
#include "x_window_queries.h"

#include <cstdlib>
#include <memory>

namespace kestrelbay::testing {
namespace {

// xcb allocates replies with malloc and leaves them to the caller, so they go back through free,
// not delete.
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// A failed request gives a null reply; the pointer then holds null and frees nothing, so callers
// test it before reading.
template <typename Reply> ReplyPtr<Reply> own(Reply* reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}

} // namespace

// Takes the root of the first screen. The connection is borrowed, not closed here, so it must
// outlive this object.
XWindowQueries::XWindowQueries(xcb_connection_t* connection)
    : connection_(connection), root_(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root) {}

// The 0 lets the server create an unknown name, so a property nobody has set yet still gets a
// usable atom.
xcb_atom_t XWindowQueries::atom(const char* name) {
    auto reply = own(xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::string(name).size()), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::optional<std::uint32_t> XWindowQueries::cardinal(xcb_window_t window, xcb_atom_t property) {
    auto reply = own(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, XCB_ATOM_ANY, 0, 1), nullptr));
    // An absent property has a reply too, with format 0 and no value, so both checks must pass
    // before four bytes are read.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

std::string XWindowQueries::wmClassInstance(xcb_window_t window) {
    auto reply = own(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64),
        nullptr));
    if (!reply || reply->format != 8)
        return {};
    const auto* text = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const std::string value(text, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    // WM_CLASS holds the instance and the class, each ended by a null: "panel\0Other\0" gives
    // "panel".
    return value.substr(0, value.find('\0'));
}

// Searches depth first. Once a tray host is met, insidePanel stays true for everything below it,
// so the icon may be nested at any depth.
std::optional<xcb_window_t> XWindowQueries::findOwnedWindow(xcb_window_t window, pid_t pid,
                                                            bool insidePanel) {
    // The tray host's window holds the docked icons: trayer's panel (WM_CLASS
    // instance "panel") or stalonetray's own.
    if (!insidePanel) {
        const std::string instance = wmClassInstance(window);
        insidePanel = instance == "panel" || instance == "stalonetray";
    }
    if (insidePanel && cardinal(window, atom("_NET_WM_PID")) == static_cast<std::uint32_t>(pid))
        return window;
    auto tree = own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
    if (!tree)
        return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        if (auto found = findOwnedWindow(children[i], pid, insidePanel))
            return found;
    return std::nullopt;
}

std::optional<ScreenPoint> XWindowQueries::dockedIcon(pid_t pid) {
    const std::optional<xcb_window_t> icon = findOwnedWindow(root_, pid, false);
    if (!icon)
        return std::nullopt;
    auto geometry = own(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, *icon), nullptr));
    // The geometry's own position is relative to the parent window, so the corner is translated to
    // root coordinates.
    auto origin = own(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, *icon, root_, 0, 0), nullptr));
    if (!geometry || !origin || geometry->width < 2 || geometry->height < 2)
        return std::nullopt;
    // A 24 by 24 icon with its corner at (1000, 4) gives (1012, 16).
    return ScreenPoint{origin->dst_x + geometry->width / 2, origin->dst_y + geometry->height / 2};
}

std::optional<xcb_window_t> XWindowQueries::dockedIconWindow(pid_t pid) {
    if (!dockedIcon(pid))
        return std::nullopt;
    return findOwnedWindow(root_, pid, false);
}

std::set<xcb_window_t> XWindowQueries::popups(pid_t pid) {
    std::set<xcb_window_t> found;
    auto tree = own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!tree)
        return found;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        auto attributes = own(xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, children[i]), nullptr));
        if (attributes && attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
            cardinal(children[i], atom("_NET_WM_PID")) == static_cast<std::uint32_t>(pid))
            found.insert(children[i]);
    }
    return found;
}

std::set<xcb_window_t> XWindowQueries::managedWindows(pid_t pid) {
    std::set<xcb_window_t> found;
    auto list = own(xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 1024),
        nullptr));
    if (!list || list->format != 32)
        return found;
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
    // The length is in bytes and each window id takes four: 12 bytes are three windows.
    const int count = xcb_get_property_value_length(list.get()) / 4;
    for (int i = 0; i < count; ++i) {
        auto attributes = own(xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, windows[i]), nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
            cardinal(windows[i], atom("_NET_WM_PID")) == static_cast<std::uint32_t>(pid))
            found.insert(windows[i]);
    }
    return found;
}

} // namespace kestrelbay::testing
