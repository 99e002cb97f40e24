#pragma once

#include "platform/tray_hosts.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>

namespace kestrelbay {

// Tray hosts on the session bus (a StatusNotifierWatcher with a registered
// host: KDE, Xfce, waybar, GNOME's AppIndicator extension) and, on X11, an
// XEmbed tray (the _NET_SYSTEM_TRAY_S<screen> selection has an owner). The
// bus tells when its watcher comes, goes or gains a host; an XEmbed tray
// that appears says nothing we follow, so it is found when asked.
class QtTrayHosts final : public QObject, public TrayHosts {
    Q_OBJECT

  public:
    explicit QtTrayHosts(QDBusConnection bus = QDBusConnection::sessionBus());
    ~QtTrayHosts() override;

    bool available() override;
    bool statusNotifierHost();
    bool xembedTray() const;

  private Q_SLOTS:
    void onHostsChanged();

  private:
    QDBusConnection bus_;
    QDBusServiceWatcher watcherWatch_;
};

} // namespace kestrelbay
