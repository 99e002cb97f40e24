#include "app/launch_token.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kestrelbay {
namespace {

const QString activationTokenKey = QStringLiteral("activation-token");
const QString startupIdKey = QStringLiteral("desktop-startup-id");

// Tokens are short printable ASCII (the xdg-activation and startup
// notification specifications use nothing else); anything else is not one.
QString tokenFrom(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<QString>())
        return {};
    const QString token = value.toString();
    constexpr qsizetype longest = 512;
    const bool printable = std::all_of(token.begin(), token.end(),
                                       [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
    return token.size() <= longest && printable ? token : QString();
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return result;
}

// The "remove" message of the startup notification protocol, in 20-byte
// pieces on the root window: the launcher stops showing that we start.
void endStartupSequence(const QByteArray& startupId) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    if (!screen || begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE)
        return;
    const QByteArray message = QByteArrayLiteral("remove: ID=") + startupId;
    const qsizetype length = message.size() + 1; // with its NUL
    for (qsizetype sent = 0; sent < length; sent += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = screen->root;
        event.type = sent == 0 ? begin : more;
        std::memcpy(event.data.data8, message.constData() + sent, std::min<qsizetype>(20, length - sent));
        xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
    }
    xcb_flush(connection);
}

} // namespace

QVariantMap LaunchToken::toPlatformData() const {
    QVariantMap data;
    if (!activationToken.isEmpty())
        data.insert(activationTokenKey, activationToken);
    if (!startupId.isEmpty())
        data.insert(startupIdKey, startupId);
    return data;
}

LaunchToken LaunchToken::fromPlatformData(const QVariantMap& data) {
    return LaunchToken{tokenFrom(data.value(activationTokenKey)), tokenFrom(data.value(startupIdKey))};
}

void useLaunchToken(const LaunchToken& token) {
    const QString platform = QGuiApplication::platformName();
    // Qt's Wayland platform activates with this token at the next
    // requestActivate (Qt 6.4 to 6.11), and unsets it then.
    if (platform == QLatin1String("wayland") && !token.activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token.activationToken.toLatin1());
    if (platform == QLatin1String("xcb") && !token.startupId.isEmpty())
        endStartupSequence(token.startupId.toLatin1());
}

} // namespace kestrelbay
