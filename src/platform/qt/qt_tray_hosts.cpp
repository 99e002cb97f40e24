#include "qt_tray_hosts.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace kestrelbay {
namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
// A watcher that does not answer quickly is no host to rely on.
constexpr int watcherTimeoutMs = 2000;

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

} // namespace

QtTrayHosts::QtTrayHosts(QDBusConnection bus)
    : bus_(std::move(bus)),
      watcherWatch_(watcherService, bus_,
                    QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration) {
    if (!bus_.isConnected())
        return;
    connect(&watcherWatch_, &QDBusServiceWatcher::serviceRegistered, this, &QtTrayHosts::onHostsChanged);
    connect(&watcherWatch_, &QDBusServiceWatcher::serviceUnregistered, this, &QtTrayHosts::onHostsChanged);
    // Naming the well-known service, the bus delivers only what its owner sends.
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus_.connect(watcherService, watcherPath, watcherInterface, QString::fromLatin1(signal), this,
                     SLOT(onHostsChanged()));
}

QtTrayHosts::~QtTrayHosts() {
    if (!bus_.isConnected())
        return;
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus_.disconnect(watcherService, watcherPath, watcherInterface, QString::fromLatin1(signal), this,
                        SLOT(onHostsChanged()));
}

void QtTrayHosts::onHostsChanged() {
    if (changed)
        changed();
}

bool QtTrayHosts::available() {
    return statusNotifierHost() || xembedTray();
}

bool QtTrayHosts::statusNotifierHost() {
    if (!bus_.isConnected() || !bus_.interface()->isServiceRegistered(watcherService))
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get.setArguments({watcherInterface, QStringLiteral("IsStatusNotifierHostRegistered")});
    const QDBusMessage reply = bus_.call(get, QDBus::Block, watcherTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

bool QtTrayHosts::xembedTray() const {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // The tray of the screen the display name chose, as Qt's own tray looks for it.
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen))
        std::free(host);
    else
        screen = 0;
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> atom(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 1, static_cast<uint16_t>(selection.size()), selection.c_str()), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false; // never interned: no tray ever claimed it
    const std::unique_ptr<xcb_get_selection_owner_reply_t, FreeReply> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace kestrelbay
