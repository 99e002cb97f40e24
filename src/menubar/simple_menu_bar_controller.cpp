#include "simple_menu_bar_controller.h"

#include "export/perform_export.h"
#include "menubar/about_dialog.h"
#include "menubar/app_icon.h"
#include "window/events_window_command.h"
#include "window/manual_test_entry.h"

#include <QApplication>
#include <QWindow>

#include <cstdint>
#include <ostream>

namespace kestrelbay {
namespace {

const QString applicationName = QStringLiteral("Kestrelbay");

// How long Qt's own view may take to say the window is active, where the
// desktop is not asked (X11 tells a client truly where its focus is).
constexpr int activeTimeoutMs = 4000;

void whenActive(QWindow* window, const OwnWindowRaiser::Done& done) {
    if (!window || window->isActive()) {
        done(window != nullptr);
        return;
    }
    auto* wait = new QObject(window);
    auto* timer = new QTimer(wait);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, wait, [wait, done] {
        wait->deleteLater();
        done(false);
    });
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, wait, [wait, timer, window, done] {
        if (!window->isActive())
            return;
        timer->stop();
        QObject::disconnect(qGuiApp, nullptr, wait, nullptr);
        wait->deleteLater();
        done(true);
    });
    timer->start(activeTimeoutMs);
}

// Qt has asked for the window to come forward, which is all a client may do
// on Wayland; the desktop's own channel, where the source has one, makes it
// so. done, if any, hears whether the window is the active one now: from the
// desktop where it was asked (Qt's own view of an occluded Wayland window
// can lag behind), else from Qt.
void bringForward(ActivationSource& source, QWidget& window, const OwnWindowRaiser::Done& done) {
    if (OwnWindowRaiser* raiser = source.ownWindowRaiser()) {
        raiser->bringForward(OwnWindow{QGuiApplication::desktopFileName().toStdString(),
                                       window.windowTitle().toStdString(),
                                       static_cast<std::uint32_t>(QCoreApplication::applicationPid())},
                             done);
        return;
    }
    if (done)
        whenActive(window.windowHandle(), done);
}

} // namespace

SimpleMenuBarController::SimpleMenuBarController(PlatformServices services)
    : monitor(SimpleFocusMonitor::create(services.activations, services.clock, services.dates, services.log)),
      menu(std::make_unique<QMenu>()), services_(services) {
    menu->setTitle(applicationName);
    menu->setAccessibleName(applicationName);
    connect(menu.get(), &QMenu::aboutToShow, this, [this] { menuOpen_ = true; });
    connect(menu.get(), &QMenu::aboutToHide, this, &SimpleMenuBarController::menuClosed);
    setupStatusBar();
    monitor->startMonitoring();
}

SimpleMenuBarController::~SimpleMenuBarController() {
    if (menuRefreshTimer) {
        menuRefreshTimer->stop();
        menuRefreshTimer.reset();
    }
    statusItem.reset();
    if (services_.panel) {
        services_.panel->availabilityChanged = nullptr;
        services_.panel->hide();
    }
    monitor->stopMonitoring();
    // The monitor, the menu and the About window go with the members; an
    // open events window is not closed here.
}

void SimpleMenuBarController::setupStatusBar() {
    buildMenu();
    updateMenu();

    menuRefreshTimer = std::make_unique<QTimer>();
    menuRefreshTimer->setInterval(menuRefreshIntervalMs);
    connect(menuRefreshTimer.get(), &QTimer::timeout, menuRefreshTimer.get(),
            [controller = QPointer<SimpleMenuBarController>(this)] {
                if (controller)
                    controller->refreshTick();
            });
    menuRefreshTimer->start();

    services_.trayHosts.changed = [controller = QPointer<SimpleMenuBarController>(this)] {
        if (controller)
            controller->followTrayHosts();
    };
    if (services_.panel) {
        services_.panel->availabilityChanged = [controller =
                                                    QPointer<SimpleMenuBarController>(this)](bool available) {
            if (controller)
                controller->followPanel(available);
        };
    }
    // The icon is made only once there is a host for it: Qt decides at its
    // first icon whether the bus has a tray and never asks again.
    if (services_.trayHosts.available())
        showInTray();
    else
        showWithoutTray();
}

void SimpleMenuBarController::showInTray() {
    statusItem = std::make_unique<QSystemTrayIcon>();
    statusItem->setIcon(applicationIcon());
    statusItem->setToolTip(paused_ ? applicationName + QStringLiteral(": monitoring paused")
                                   : applicationName);
    statusItem->setContextMenu(menu.get());
    connect(statusItem.get(), &QSystemTrayIcon::activated, this, &SimpleMenuBarController::iconActivated);
    statusItem->show();
    reach_ = Reach::Tray;
}

void SimpleMenuBarController::showWithoutTray() {
    if (services_.panel && services_.panel->show(*menu)) {
        reach_ = Reach::Panel;
        return;
    }
    reach_ = Reach::Window;
    if (!toldNoTray_) {
        services_.warnings << noTrayMessage << std::flush;
        toldNoTray_ = true;
    }
    openStandaloneWindow();
}

void SimpleMenuBarController::openStandaloneWindow() {
    presentEventsWindow(eventsWindow, monitor, exportServices());
    if (eventsWindow->isStandalone())
        return;
    eventsWindow->setStandalone(menu.get(), [controller = QPointer<SimpleMenuBarController>(this)] {
        // Closing the only way to reach Kestrelbay ends it, as Quit does.
        if (controller && controller->reach_ == Reach::Window)
            QApplication::quit();
    });
}

void SimpleMenuBarController::followTrayHosts() {
    if (reach_ == Reach::Tray || !services_.trayHosts.available())
        return;
    if (reach_ == Reach::Panel)
        services_.panel->hide();
    showInTray();
    if (eventsWindow && eventsWindow->isStandalone())
        eventsWindow->setStandalone(nullptr, nullptr);
    services_.warnings << trayFoundMessage << std::flush;
}

void SimpleMenuBarController::followPanel(bool available) {
    if (available && reach_ == Reach::Window && services_.panel->show(*menu)) {
        reach_ = Reach::Panel;
        // The window stays open for whatever the user is doing in it, as an ordinary events window.
        if (eventsWindow && eventsWindow->isStandalone())
            eventsWindow->setStandalone(nullptr, nullptr);
    } else if (!available && reach_ == Reach::Panel) {
        reach_ = Reach::Window;
        services_.warnings << noPanelMessage << std::flush;
        openStandaloneWindow();
    }
}

void SimpleMenuBarController::iconActivated(QSystemTrayIcon::ActivationReason reason) {
    // Some D-Bus tray hosts (swaybar) cannot show the menu at all, so a left
    // click opens the window; the menu stays on the right button.
    if (reason == QSystemTrayIcon::Trigger)
        showEventsWindow();
}

void SimpleMenuBarController::buildMenu() {
    // Made once: over D-Bus every item has an id, and a host shows the menu
    // from those ids, so replacing the items would close an open menu and
    // lose a click on an old id. Rebuilds change texts and states in place.
    menu->addAction(QStringLiteral("Kestrelbay - Focus Monitor"))->setEnabled(false);
    countLine_ = menu->addAction(QString());
    countLine_->setEnabled(false);
    menu->addSeparator();
    // A single '&' would mark a mnemonic. Doubled, Qt shows one '&'; over
    // D-Bus Qt 6.4 sends "Show Events _& Stats", which hosts show the same way.
    addCommand(QStringLiteral("Show Events && Stats"), QKeySequence(Qt::CTRL | Qt::Key_E),
               &SimpleMenuBarController::showEventsWindow);
    addCommand(QStringLiteral("Test Focus Detection"), QKeySequence(Qt::CTRL | Qt::Key_T),
               &SimpleMenuBarController::runTest);
    addCommand(QStringLiteral("Export Events to CSV"), QKeySequence(Qt::CTRL | Qt::Key_X),
               &SimpleMenuBarController::exportEvents);
    menu->addSeparator();
    addCommand(QStringLiteral("About Kestrelbay"), QKeySequence(), &SimpleMenuBarController::showAbout);
    menu->addSeparator();
    launchAtLogin_ = addCommand(QStringLiteral("Launch at Login"), QKeySequence(),
                                &SimpleMenuBarController::toggleLaunchAtLogin);
    launchAtLogin_->setCheckable(true);
    menu->addSeparator();
    QAction* quit = menu->addAction(QStringLiteral("Quit Kestrelbay"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutVisibleInContextMenu(true);
    connect(quit, &QAction::triggered, qApp, &QApplication::quit);
}

void SimpleMenuBarController::updateMenu() {
    // Qt sends nothing for a text or state that stays the same.
    countLine_->setText((paused_ ? QStringLiteral("Monitoring Paused \u2022 %1 events")
                                 : QStringLiteral("Monitoring Active \u2022 %1 events"))
                            .arg(monitor->records.size()));
    // The service is asked every time: the user may change the autostart entry behind our back.
    launchAtLogin_->setChecked(services_.loginItem.status() == LoginItemStatus::Enabled);
}

QAction* SimpleMenuBarController::addCommand(const QString& title, const QKeySequence& shortcut,
                                             void (SimpleMenuBarController::*slot)()) {
    QAction* action = menu->addAction(title);
    action->setShortcut(shortcut);
    // Tray menus are context menus, where some styles hide shortcuts.
    action->setShortcutVisibleInContextMenu(true);
    connect(action, &QAction::triggered, this, slot);
    return action;
}

void SimpleMenuBarController::refreshTick() {
    // An XEmbed tray that starts says nothing we follow; this tick finds it.
    if (reach_ != Reach::Tray)
        followTrayHosts();
    // An open menu keeps its content; the tick is made up when it closes.
    if (menuOpen_) {
        refreshMissed_ = true;
        return;
    }
    updateMenu();
}

void SimpleMenuBarController::menuClosed() {
    menuOpen_ = false;
    if (!refreshMissed_)
        return;
    refreshMissed_ = false;
    // Queued, so that the item just chosen runs before its menu is rebuilt.
    QMetaObject::invokeMethod(this, &SimpleMenuBarController::refreshTick, Qt::QueuedConnection);
}

void SimpleMenuBarController::monitoringPaused(const QString& reason) {
    if (paused_)
        return;
    paused_ = true;
    if (statusItem)
        statusItem->setToolTip(applicationName + QStringLiteral(": monitoring paused"));
    tell({QStringLiteral("Kestrelbay paused monitoring"), reason, AlertStyle::Warning});
    refreshTick();
}

void SimpleMenuBarController::monitoringResumed(const QString& message) {
    if (!paused_)
        return;
    paused_ = false;
    if (statusItem)
        statusItem->setToolTip(applicationName);
    tell({QStringLiteral("Kestrelbay is monitoring again"), message, AlertStyle::Informational});
    refreshTick();
}

void SimpleMenuBarController::tell(const Notice& notice) {
    services_.dialogs.showNotice(notice, statusItem.get());
}

void SimpleMenuBarController::showEventsWindow() {
    bringEventsWindowForward(nullptr);
}

void SimpleMenuBarController::bringEventsWindowForward(const std::function<void(bool active)>& whenDecided) {
    if (reach_ == Reach::Window)
        openStandaloneWindow();
    else
        presentEventsWindow(eventsWindow, monitor, exportServices());
    bringForward(services_.activations, *eventsWindow, whenDecided);
}

void SimpleMenuBarController::runTest() {
    addManualTestEntry(*monitor, services_.dialogs);
}

void SimpleMenuBarController::exportEvents() {
    performExport(*monitor, ExportEntry::Menu, exportServices());
}

ExportServices SimpleMenuBarController::exportServices() const {
    return ExportServices{services_.dialogs, services_.fileOpener, services_.dates, services_.clock};
}

void SimpleMenuBarController::showAbout() {
    if (!aboutDialog_)
        aboutDialog_ = std::make_unique<AboutDialog>();
    aboutDialog_->show();
    aboutDialog_->raise();
    aboutDialog_->activateWindow();
    bringForward(services_.activations, *aboutDialog_, nullptr);
}

void SimpleMenuBarController::toggleLaunchAtLogin() {
    LoginItemService& loginItem = services_.loginItem;
    const std::optional<QString> failure = loginItem.status() == LoginItemStatus::Enabled
                                               ? loginItem.unregisterItem()
                                               : loginItem.registerItem();
    if (failure) {
        services_.dialogs.runAlert(
            Alert{QStringLiteral("Launch at Login Failed"),
                  QStringLiteral("Could not update the Launch at Login setting:\n") + *failure,
                  AlertStyle::Warning,
                  {QStringLiteral("OK")}});
    }
    updateMenu();
}

} // namespace kestrelbay
