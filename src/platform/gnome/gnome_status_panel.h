#pragma once

#include "platform/qt/menu_export.h"
#include "platform/status_panel.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>

#include <memory>
#include <ostream>
#include <vector>

namespace kestrelbay::gnome {

// Our item in GNOME Shell's top bar, drawn by our Shell extension where no
// tray hosts Kestrelbay's icon (stock GNOME).
//
// The extension shows the item when asked (StatusItemHost.ShowItem, which it
// accepts only from the owner of our instance name), reads the menu from us
// and sends the clicks back; we answer only the current owner of
// org.gnome.Shell. The item goes with our bus name, and with the extension:
// its state is followed, and the loss of the item (or its coming back) told
// through availabilityChanged.
class GnomeStatusPanel final : public QObject, public StatusPanel {
    Q_OBJECT

  public:
    GnomeStatusPanel(QDBusConnection bus, std::ostream& warnings);
    ~GnomeStatusPanel() override;

    void showModel(const MenuModel& model, const std::vector<std::size_t>& changed) override;
    bool show(MenuEvents& events) override;
    void hide() override;

  private Q_SLOTS:
    void onExtensionStateChanged(const QDBusMessage& message);
    void onShellOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

  private:
    bool fromShell(const QString& sender);
    bool extensionEnabled();
    // The item is gone (false) or can be shown again (true); told once per change.
    void setAvailable(bool available);

    QDBusConnection bus_;
    std::ostream& warnings_;
    QDBusServiceWatcher shellWatcher_;
    QString shellOwner_; // the unique name that owns org.gnome.Shell; empty while nobody does
    MenuModel model_;
    std::unique_ptr<MenuExport> export_;
    bool shown_ = false;
    bool available_ = false;
};

} // namespace kestrelbay::gnome
