#include "qt_status_item.h"

#include "platform/qt/app_icon.h"
#include "platform/qt/qt_menu.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace kestrelbay {
namespace {

QSystemTrayIcon::MessageIcon messageIcon(AlertStyle style) {
    switch (style) {
    case AlertStyle::Warning:
        return QSystemTrayIcon::Warning;
    case AlertStyle::Critical:
        return QSystemTrayIcon::Critical;
    case AlertStyle::Informational:
        break;
    }
    return QSystemTrayIcon::Information;
}

} // namespace

QtStatusItem::QtStatusItem(QtMenu& menu, const std::string& toolTip, StatusItemEvents& events)
    : icon_(std::make_unique<QSystemTrayIcon>()) {
    icon_->setIcon(applicationIcon());
    icon_->setToolTip(QString::fromStdString(toolTip));
    icon_->setContextMenu(&menu.menu());
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated, icon_.get(),
                     [&events](QSystemTrayIcon::ActivationReason reason) {
                         // Some D-Bus tray hosts (swaybar) cannot show the menu at all, so
                         // a left click opens the window; the menu stays on the right button.
                         if (reason == QSystemTrayIcon::Trigger)
                             events.primaryClicked();
                     });
    icon_->show();
}

QtStatusItem::~QtStatusItem() = default;

void QtStatusItem::setToolTip(const std::string& text) {
    icon_->setToolTip(QString::fromStdString(text));
}

bool QtStatusItem::showMessage(const Notice& notice) {
    // Asked only here, with an icon: before one, the question would fix Qt's answer for good.
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages())
        return false;
    icon_->showMessage(QString::fromStdString(notice.headline), QString::fromStdString(notice.details),
                       messageIcon(notice.style));
    return true;
}

} // namespace kestrelbay
