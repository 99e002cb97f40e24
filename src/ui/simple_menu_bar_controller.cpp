#include "simple_menu_bar_controller.h"

#include "build_info.h"
#include "ui/manual_test_entry.h"
#include "ui/status_menu.h"
#include "ui/texts.h"

#include <ostream>
#include <string>
#include <utility>

namespace kestrelbay {

SimpleMenuBarController::SimpleMenuBarController(PlatformServices services)
    : services_(services), dialogs_(services.dialogs),
      monitor(SimpleFocusMonitor::create(services.activations, services.clock, services.dates, services.text,
                                         services.log)),
      menu(services.frontEnd.makeMenu(texts::appName, *this)) {
    dialogs_.whenIdle = [this] {
        if (refreshMissed_ && !menuOpen_)
            catchUpLater();
    };
    setupStatusBar();
    monitor->startMonitoring();
}

SimpleMenuBarController::~SimpleMenuBarController() {
    menuRefreshTimer.reset();
    statusItem.reset();
    if (services_.panel) {
        services_.panel->availabilityChanged = nullptr;
        services_.panel->hide();
    }
    services_.trayHosts.changed = nullptr;
    dialogs_.whenIdle = nullptr;
    monitor->stopMonitoring();
    // The monitor, the menu and the About window go with the members.
}

void SimpleMenuBarController::setupStatusBar() {
    updateMenu();

    // The handle is a public member and may be moved out of the controller:
    // a tick that finds the controller gone does nothing.
    menuRefreshTimer = services_.loop.every(menuRefreshInterval, [this, alive = std::weak_ptr<char>(alive_)] {
        if (!alive.expired())
            refreshTick();
    });

    services_.trayHosts.changed = [this] { followTrayHosts(); };
    if (services_.panel)
        services_.panel->availabilityChanged = [this](bool available) { followPanel(available); };
    // The icon is made only once there is a host for it: a toolkit may decide
    // at its first icon whether the session has a tray and never ask again.
    if (services_.trayHosts.available())
        showInTray();
    else
        showWithoutTray();
}

void SimpleMenuBarController::updateMenu() {
    MenuModel next = statusMenu(MenuState{monitor->records.size(), paused_,
                                          // Asked every time: the user may change it behind our back.
                                          services_.loginItem.status()});
    const std::vector<std::size_t> changed = changedEntries(model_, next);
    model_ = std::move(next);
    // A host is told only what changed, so it keeps its entries (and their
    // ids over D-Bus) and an open menu stays as it is.
    if (changed.empty())
        return;
    menu->showModel(model_, changed);
    if (services_.panel)
        services_.panel->showModel(model_, changed);
}

void SimpleMenuBarController::showInTray() {
    statusItem =
        services_.frontEnd.makeStatusItem(*menu, paused_ ? texts::pausedToolTip : texts::appName, *this);
    reach_ = Reach::Tray;
}

void SimpleMenuBarController::showWithoutTray() {
    if (services_.panel && services_.panel->show(*this)) {
        reach_ = Reach::Panel;
        return;
    }
    reach_ = Reach::Window;
    if (!toldNoTray_) {
        services_.warnings << texts::noTrayMessage << std::flush;
        toldNoTray_ = true;
    }
    openStandaloneWindow();
}

void SimpleMenuBarController::openStandaloneWindow() {
    presentEventsWindow(eventsWindow, monitor, windowServices());
    if (eventsWindow->isStandalone())
        return;
    eventsWindow->setStandalone(menu.get(), [this, alive = std::weak_ptr<char>(alive_)] {
        // Closing the only way to reach Kestrelbay ends it, as Quit does.
        if (!alive.expired() && reach_ == Reach::Window)
            services_.loop.quit();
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
    services_.warnings << texts::trayFoundMessage << std::flush;
}

void SimpleMenuBarController::followPanel(bool available) {
    if (available && reach_ == Reach::Window && services_.panel->show(*this)) {
        reach_ = Reach::Panel;
        // The window stays open for whatever the user is doing in it, as an ordinary events window.
        if (eventsWindow && eventsWindow->isStandalone())
            eventsWindow->setStandalone(nullptr, nullptr);
    } else if (!available && reach_ == Reach::Panel) {
        reach_ = Reach::Window;
        services_.warnings << texts::noPanelMessage << std::flush;
        openStandaloneWindow();
    }
}

FocusWindowServices SimpleMenuBarController::windowServices() {
    return FocusWindowServices{services_.frontEnd, services_.loop,
                               ExportServices{dialogs_, services_.fileOpener, services_.fileWriter,
                                              services_.dates, services_.clock}};
}

void SimpleMenuBarController::refreshTick() {
    // An XEmbed tray that starts says nothing we follow; this tick finds it.
    if (reach_ != Reach::Tray)
        followTrayHosts();
    // An open menu keeps its content, and a modal dialog holds everything
    // behind it; the tick is made up once they are gone.
    if (menuOpen_ || dialogs_.busy()) {
        refreshMissed_ = true;
        return;
    }
    updateMenu();
}

void SimpleMenuBarController::catchUpLater() {
    refreshMissed_ = false;
    // Posted, so that the entry just chosen runs before its menu is rebuilt.
    services_.loop.post([this, alive = std::weak_ptr<char>(alive_)] {
        if (!alive.expired())
            refreshTick();
    });
}

void SimpleMenuBarController::menuOpened() {
    menuOpen_ = true;
}

void SimpleMenuBarController::menuClosed() {
    menuOpen_ = false;
    if (refreshMissed_ && !dialogs_.busy())
        catchUpLater();
}

void SimpleMenuBarController::chosen(Command command) {
    switch (command) {
    case Command::ShowEvents:
        showEventsWindow();
        break;
    case Command::RunTest:
        runTest();
        break;
    case Command::Export:
        exportEvents();
        break;
    case Command::About:
        showAbout();
        break;
    case Command::LaunchAtLogin:
        toggleLaunchAtLogin();
        break;
    case Command::Quit:
        services_.loop.quit();
        break;
    case Command::None:
        break;
    }
}

void SimpleMenuBarController::primaryClicked() {
    // Some tray hosts (swaybar) cannot show the menu at all, so a left click
    // opens the window; the menu stays on the other button.
    showEventsWindow();
}

void SimpleMenuBarController::monitoringPaused(const std::string& reason) {
    if (paused_)
        return;
    paused_ = true;
    if (statusItem)
        statusItem->setToolTip(texts::pausedToolTip);
    tell({texts::pausedHeadline, reason, AlertStyle::Warning});
    refreshTick();
}

void SimpleMenuBarController::monitoringResumed(const std::string& message) {
    if (!paused_)
        return;
    paused_ = false;
    if (statusItem)
        statusItem->setToolTip(texts::appName);
    tell({texts::resumedHeadline, message, AlertStyle::Informational});
    refreshTick();
}

void SimpleMenuBarController::tell(const Notice& notice) {
    if (statusItem && statusItem->showMessage(notice))
        return;
    dialogs_.showNotice(notice);
}

void SimpleMenuBarController::showEventsWindow() {
    bringEventsWindowForward(nullptr);
}

void SimpleMenuBarController::bringEventsWindowForward(const std::function<void(bool active)>& whenDecided) {
    if (reach_ == Reach::Window)
        openStandaloneWindow();
    else
        presentEventsWindow(eventsWindow, monitor, windowServices());
    bringForward(*eventsWindow->view(), whenDecided);
}

void SimpleMenuBarController::bringForward(WindowView& window, const std::function<void(bool active)>& done) {
    // The view has asked for the window to come forward, which is all a
    // client may do on Wayland; the desktop's own channel, where the source
    // has one, makes it so. done, if any, hears whether the window is the
    // active one now: from the desktop where it was asked (the toolkit's view
    // of an occluded Wayland window can lag behind), else from the toolkit.
    if (OwnWindowRaiser* raiser = services_.activations.ownWindowRaiser()) {
        raiser->bringForward(window.ownWindow(), done);
        return;
    }
    if (done)
        window.whenActive(done);
}

void SimpleMenuBarController::runTest() {
    addManualTestEntry(*monitor, dialogs_);
}

void SimpleMenuBarController::exportEvents() {
    performExport(*monitor, ExportEntry::Menu, windowServices().exports);
}

void SimpleMenuBarController::showAbout() {
    if (!aboutWindow_)
        aboutWindow_ = services_.frontEnd.makeAbout(AboutContent{
            texts::aboutTitle, texts::appName, texts::aboutVersion + std::string(applicationVersion),
            texts::aboutSummary, texts::aboutIcon, texts::close});
    aboutWindow_->present();
    bringForward(*aboutWindow_, nullptr);
}

void SimpleMenuBarController::toggleLaunchAtLogin() {
    LoginItemService& loginItem = services_.loginItem;
    const std::optional<std::string> failure = loginItem.status() == LoginItemStatus::Enabled
                                                   ? loginItem.unregisterItem()
                                                   : loginItem.registerItem();
    if (failure)
        dialogs_.runAlert(Alert{texts::loginFailedMessage,
                                texts::loginFailedDetails + *failure,
                                AlertStyle::Warning,
                                {texts::ok}});
    updateMenu();
}

} // namespace kestrelbay
