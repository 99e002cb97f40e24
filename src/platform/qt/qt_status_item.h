#pragma once

#include "platform/front_end.h"

#include <memory>

class QSystemTrayIcon;

namespace kestrelbay {

class QtMenu;

// The status item as a QSystemTrayIcon, over D-Bus or XEmbed as Qt finds
// the tray. Made only once a tray host is there: Qt decides at its first
// icon whether the bus has a tray and never asks again.
class QtStatusItem final : public StatusItemView {
  public:
    // The menu must outlive the item.
    QtStatusItem(QtMenu& menu, const std::string& toolTip, StatusItemEvents& events);
    ~QtStatusItem() override;

    void setToolTip(const std::string& text) override;
    bool showMessage(const Notice& notice) override;

    QSystemTrayIcon& trayIcon() const { return *icon_; }

  private:
    std::unique_ptr<QSystemTrayIcon> icon_;
};

} // namespace kestrelbay
