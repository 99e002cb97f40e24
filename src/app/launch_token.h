#pragma once

#include <QString>
#include <QVariantMap>

namespace kestrelbay {

// What a launcher handed a later start so that the window it asks for may
// take the focus: an xdg-activation token (Wayland) or a startup id (X11).
struct LaunchToken {
    QString activationToken; // XDG_ACTIVATION_TOKEN
    QString startupId;       // DESKTOP_STARTUP_ID

    // The platform data of the instance call, named as org.freedesktop.Application names them.
    QVariantMap toPlatformData() const;
    // Only what a token can be: other values, from whoever called, are dropped.
    static LaunchToken fromPlatformData(const QVariantMap& data);
};

// Makes the token count for the window shown next: on Wayland Qt activates
// it with the token; on X11 the launcher's startup sequence ends, as it
// would had this process opened the window itself.
void useLaunchToken(const LaunchToken& token);

} // namespace kestrelbay
